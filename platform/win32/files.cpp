// Files and directories on Win32 (ANSI calls: names are in the ANSI code page).
#include "platform/files.h"

#include <windows.h>

bool ListDirectory(const char*, const std::function<bool(const DirEntry&)>&) { return false; }
std::unique_ptr<FileHandle> OpenFile(const char*, FileOpen, FileShare) { return nullptr; }
bool DeleteFilePath(const char* path) { return DeleteFileA(path) != 0; }
bool CopyFileNoOverwrite(const char* from, const char* to) { return CopyFileA(from, to, TRUE) != 0; }
bool RenameNoOverwrite(const char* from, const char* to) { return MoveFileA(from, to) != 0; }
bool PathExists(const char* path) { return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES; }
bool IsDirectory(const char* path) {
  DWORD a = GetFileAttributesA(path);
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}
bool MakeDirectory(const char*, bool) { return false; }
bool ProgramFilePath(char*, size_t) { return false; }
bool CurrentDirectory(char*, size_t) { return false; }
bool ChangeDirectory(const char* dir) { return SetCurrentDirectoryA(dir) != 0; }
bool IsRootDirectory(const char* dir) { return lstrlenA(dir) == 3; }
