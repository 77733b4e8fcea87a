// config.bin in the program's directory: the only access to it.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/files.h"

namespace brenko {

// Where the file's failures are told ("Ошибка работы с файлом настроек"):
// a message box in the window program, standard error elsewhere. Empty:
// standard error.
using ConfigErrorSink = std::function<void(const char* text)>;

// The path of config.bin in `dir` (the drive-root rule applies); false when
// it does not fit the 256-byte buffer.
bool ConfigFilePath(const char* dir, char out[256]);

// Loading and saving go through these, so that a save is all or nothing
// and a load sees one save. Both wait a moment for another holder of the
// file (a save in progress, another reader) and, when the file still cannot
// be had, tell `errors`.

// config.bin opened once for a whole load: the settings block and the
// records then come from the same save. Created empty when missing.
std::unique_ptr<FileHandle> OpenConfigForLoad(const char* dir, const ConfigErrorSink& errors);

// Up to `n` bytes at `offset`; the number of bytes moved (0 on error).
int64_t ReadConfigAt(FileHandle& file, int64_t offset, void* buffer, int64_t n);

// Puts `size` bytes in place of config.bin in one step: a failed or broken
// save leaves the previous file whole, and a reader finds either file.
bool ReplaceConfigFile(const char* dir, const void* data, int64_t size, const ConfigErrorSink& errors);

}  // namespace brenko
