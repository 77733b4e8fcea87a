// The headless program's first run and single instance, as a user starts it.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/text.h"
#include "tests/support/process.h"
#include "tests/support/temp_dir.h"

using namespace brenko;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class HeadlessStartUp : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(root / "station");
    fs::create_directories(root / "xdg");
  }
  std::unique_ptr<ChildProcess> Start(std::map<std::string, std::string> env = {}) {
    env["XDG_CONFIG_HOME"] = (root / "xdg").string();
    env["LC_TIME"] = "ru_RU.UTF-8";
    return std::make_unique<ChildProcess>(
        std::vector<std::string>{BRENKO_TERMINAL_PATH, "--dir", (root / "station").string()}, root.string(), env);
  }
  TempDir temp{"e2e"};
  const fs::path root = temp.path;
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

// The socket systemd gives a Type=notify service, played by the test.
class NotifySocket {
 public:
  explicit NotifySocket(const std::string& path) : path_(path) {
    fd_ = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
    bound_ = bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  }
  ~NotifySocket() { close(fd_); }
  bool bound() const { return bound_; }
  // The next message, or "" when none came in time.
  std::string Next(std::chrono::milliseconds limit) {
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, int(limit.count())) != 1) return "";
    char message[512];
    ssize_t n = recv(fd_, message, sizeof message, 0);
    return n > 0 ? std::string(message, size_t(n)) : "";
  }

 private:
  std::string path_;
  int fd_ = -1;
  bool bound_ = false;
};

TEST_F(HeadlessStartUp, TellsSystemdItIsReadyAfterStartUpAndWhenItStops) {
  NotifySocket systemd((root / "notify").string());
  ASSERT_TRUE(systemd.bound());
  auto program = Start({{"NOTIFY_SOCKET", (root / "notify").string()}});
  EXPECT_EQ(systemd.Next(30s), "READY=1");
  EXPECT_TRUE(program->WaitForOutput("Welcome to the Brenko Terminal", 30s)) << program->Output();

  // A second copy in the same directory never says it is ready.
  auto second = Start({{"NOTIFY_SOCKET", (root / "notify").string()}});
  EXPECT_EQ(second->Wait(30s), 1);  // another copy runs
  EXPECT_EQ(program->Stop(SIGTERM), 0);
  EXPECT_EQ(systemd.Next(30s), "STOPPING=1");
  EXPECT_EQ(systemd.Next(0ms), "");
}

}  // namespace
