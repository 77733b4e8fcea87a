// A directory of the test's own under /tmp, removed with everything in it
// when the test is done, so no test touches the real user's files or
// another test's. Its name starts with brenko-<tag>-, to tell whose a
// leftover is; any number of threads may make them at once.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

struct TempDir {
  std::string path;
  explicit TempDir(const std::string& tag = "test") {
    std::string pattern = "/tmp/brenko-" + tag + "-XXXXXX";
    char* made = mkdtemp(pattern.data());
    EXPECT_NE(made, nullptr);
    path = made ? made : "";
  }
  ~TempDir() {
    std::error_code ignored;
    if (!path.empty()) std::filesystem::remove_all(path, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  std::string operator/(const std::string& name) const { return path + "/" + name; }
  // A subdirectory, made if it is not there yet.
  std::string Sub(const std::string& name) const {
    std::filesystem::create_directories(*this / name);
    return *this / name;
  }
};
