// A program directory and a private XDG_CONFIG_HOME of the test's own for
// the configuration tests (unit and e2e), so nothing touches the real user's
// files.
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
#include "tests/support/files.h"
#include "tests/support/temp_dir.h"

using namespace brenko;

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
