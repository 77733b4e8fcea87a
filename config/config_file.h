// config.bin in the program's directory: the only access to it.
#pragma once
#include <cstdint>

enum ConfigOperation {
  CONFIG_READ_SETTINGS = 1,
  CONFIG_WRITE_SETTINGS = 2,
  CONFIG_READ_STATIONS = 3,
  CONFIG_WRITE_STATIONS = 4,
};

// Reads or writes the settings block (100 bytes at offset 0) or `count`
// station records (at offset 100) from or into `buffer`. True when at least
// one byte moved (CONFIG_WRITE_STATIONS with count 0: nothing, true). When
// the file cannot be opened the front end shows "Ошибка работы с файлом
// настроек". `moved`, when given, receives the number of bytes moved.
bool ConfigFile(void* buffer, int32_t count, int operation, int64_t* moved = nullptr);

// The path of config.bin in `dir` (the drive-root rule applies); false when
// it does not fit the 256-byte buffer.
bool ConfigFilePath(const char* dir, char out[256]);

// The length of config.bin in bytes; -1 when it is missing or cannot be
// opened (no message: the operations above report that).
int64_t ConfigFileLength();
