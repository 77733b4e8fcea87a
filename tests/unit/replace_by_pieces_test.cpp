// A file replaced by a content made piece by piece as it is written (the
// status page): the pieces in their order, or the old file untouched and no
// new file left behind when the making fails midway.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/files.h"
#include "tests/support/files.h"
#include "tests/support/temp_dir.h"

using namespace brenko;

namespace {

std::vector<std::string> Names(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) names.push_back(entry.path().filename());
  return names;
}

TEST(ReplaceByPieces, PutsThePiecesInPlaceOrLeavesTheOldFile) {
  TempDir dir("pieces");
  const std::string path = dir / "status.html";
  WriteWholeFile(path, "old page");
  auto pieces = [](std::vector<std::string> texts, bool fail) {
    return [texts, fail](const ContentPieceSink& put) {
      for (const std::string& t : texts)
        if (!put(t.data(), t.size())) return false;
      return !fail;
    };
  };
  ASSERT_TRUE(ReplaceSharedFileContentBy(path.c_str(), pieces({"<html>", "", std::string(100000, 'x'), "</html>"}, false), 0));
  EXPECT_EQ(ReadWholeFile(path), "<html>" + std::string(100000, 'x') + "</html>");
  EXPECT_FALSE(ReplaceSharedFileContentBy(path.c_str(), pieces({"half a page"}, true), 0));
  EXPECT_EQ(ReadWholeFile(path), "<html>" + std::string(100000, 'x') + "</html>");
  EXPECT_EQ(Names(dir.path), std::vector<std::string>{"status.html"});
}

}  // namespace
