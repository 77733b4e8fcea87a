// pair export's standard output redirected to a file as a shell does it,
// with a handle opened to write alone: its rights are set all the same, and
// the key follows. Wine takes the new DACL but keeps none (it reads back
// one made from the Unix mode), so what the file's rights became is left
// to Windows itself.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "tools/brenko-config/secret_output.h"

namespace {

TEST(SecretOutput, AFileOpenedToWriteAloneHasItsRightsSet) {
  char dir[MAX_PATH], path[MAX_PATH];
  ASSERT_NE(GetTempPathA(MAX_PATH, dir), 0u);
  ASSERT_NE(GetTempFileNameA(dir, "sec", 0, path), 0u);
  HANDLE file = CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  HANDLE saved = GetStdHandle(STD_OUTPUT_HANDLE);
  SetStdHandle(STD_OUTPUT_HANDLE, file);
  const brenko::SecretOutput kind = brenko::PrepareSecretOutput();
  const bool written = brenko::WriteSecretOutput("key=00\r\n");
  SetStdHandle(STD_OUTPUT_HANDLE, saved);
  CloseHandle(file);
  EXPECT_EQ(kind, brenko::SecretOutput::File) << "the file's rights could not be set";
  EXPECT_TRUE(written);
  HANDLE back = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(back, INVALID_HANDLE_VALUE);
  char text[16] = {};
  DWORD got = 0;
  ReadFile(back, text, sizeof text, &got, nullptr);
  CloseHandle(back);
  EXPECT_EQ(std::string(text, got), "key=00\r\n");
  DeleteFileA(path);
}

}  // namespace
