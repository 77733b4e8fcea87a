// The headless program's first run and single instance, as a user starts it.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/text.h"
#include "tests/support/process.h"

using namespace brenko;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class HeadlessStartUp : public ::testing::Test {
 protected:
  void SetUp() override {
    root = fs::temp_directory_path() /
           ("headless-" + std::to_string(getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root);
    fs::create_directories(root / "station");
    fs::create_directories(root / "xdg");
  }
  void TearDown() override { fs::remove_all(root); }
  std::unique_ptr<ChildProcess> Start() {
    return std::make_unique<ChildProcess>(
        std::vector<std::string>{BRENKO_TERMINAL_PATH, "--dir", (root / "station").string()}, root.string(),
        std::map<std::string, std::string>{{"XDG_CONFIG_HOME", (root / "xdg").string()},
                                           {"LC_TIME", "ru_RU.UTF-8"}});
  }
  fs::path root;
};

TEST_F(HeadlessStartUp, FirstRunCreatesEmptyConfigAndKeyAndShowsTheBanner) {
  auto program = Start();
  ASSERT_TRUE(program->WaitForOutput("Welcome to the Brenko Terminal", 30s)) << program->Output();
  // The console gets UTF-8; the literal here is CP1251.
  EXPECT_NE(program->Output().find(Cp1251ToUtf8("г\n")), std::string::npos) << program->Output();
  EXPECT_TRUE(program->WaitForError("Error open port", 5s));
  EXPECT_TRUE(fs::exists(root / "station" / "config.bin"));
  EXPECT_EQ(fs::file_size(root / "station" / "config.bin"), 0u);
  EXPECT_EQ((fs::status(root / "station" / "config.bin").permissions() & fs::perms::all),
            fs::perms::owner_read | fs::perms::owner_write);
  fs::path key = root / "xdg" / "brenko-terminal" / "key";
  ASSERT_TRUE(fs::exists(key));
  EXPECT_EQ(fs::file_size(key), 0u);
  EXPECT_EQ((fs::status(key).permissions() & fs::perms::all), fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_FALSE(fs::exists(root / "station" / "term.log"));
  EXPECT_EQ(program->Stop(SIGTERM), 0);
}

TEST_F(HeadlessStartUp, SecondCopyEndsAtOnceAndTheFirstGoesOn) {
  auto first = Start();
  ASSERT_TRUE(first->WaitForOutput("Welcome to the Brenko Terminal", 30s));
  auto second = Start();
  EXPECT_EQ(second->Wait(30s), 1);
  EXPECT_EQ(second->Output(), "");
  EXPECT_NE(second->Errors().find("another copy already runs on"), std::string::npos) << second->Errors();
  EXPECT_TRUE(first->Running());
  EXPECT_EQ(first->Stop(SIGINT), 0);
}

}  // namespace
