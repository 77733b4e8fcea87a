// Listing a directory on POSIX: which entries count as directories (the scan
// passes over them), links followed as stat follows them.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "platform/files.h"
#include "tests/support/temp_dir.h"

using namespace brenko;

namespace {

namespace fs = std::filesystem;

TEST(ListDirectory, DirectoriesAreToldApartFromFilesAndLinksAreFollowed) {
  TempDir dir;
  fs::create_directories(dir / "sub");
  fs::create_directories(dir / ".hidden");
  std::ofstream(dir / "file.txt") << "x";
  fs::create_directory_symlink(dir / "sub", dir / "link-to-dir");
  fs::create_symlink(dir / "file.txt", dir / "link-to-file");
  fs::create_symlink(dir / "gone", dir / "dangling");

  std::map<std::string, bool> seen;
  ASSERT_TRUE(ListDirectory(dir.path.c_str(), [&](const DirEntry& e) {
    seen[e.name] = e.isDirectory;
    return true;
  }));
  const std::map<std::string, bool> expected = {
      {".", true},           {"..", true},           {"sub", true},      {".hidden", true},
      {"link-to-dir", true}, {"link-to-file", false}, {"dangling", false}, {"file.txt", false}};
  EXPECT_EQ(seen, expected);
}

TEST(ListDirectory, AMissingDirectoryCannotBeListed) {
  EXPECT_FALSE(ListDirectory("/nonexistent-brenko-dir", [](const DirEntry&) { return true; }));
}

}  // namespace
