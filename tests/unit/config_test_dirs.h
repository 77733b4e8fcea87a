// Temporary directories and a private XDG_CONFIG_HOME for the configuration
// tests, so nothing touches the real user's files.
#pragma once
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "config/configuration.h"

using namespace brenko;

struct TempDir {
  std::string path;
  TempDir() {
    char pattern[] = "/tmp/brenko-config-XXXXXX";
    char* made = mkdtemp(pattern);
    EXPECT_NE(made, nullptr);
    path = made ? made : "";
  }
  ~TempDir() { std::filesystem::remove_all(path); }
  std::string operator/(const std::string& name) const { return path + "/" + name; }
};

inline std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void WriteWholeFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), std::streamsize(bytes.size()));
}

inline unsigned ModeOf(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? unsigned(st.st_mode & 0777) : 0u;
}

// Points the program's directory and the key store at fresh directories.
class ConfigDirs : public ::testing::Test {
 protected:
  TempDir programDir, configHome;
  Configuration config;
  void SetUp() override {
    setenv("XDG_CONFIG_HOME", configHome.path.c_str(), 1);
    std::strcpy(config.programDir, programDir.path.c_str());
  }
  std::string ConfigPath() const { return programDir / "config.bin"; }
};
