// The headless program as a service: a serial port that appears late or
// goes away, SIGHUP for a rotated term.log and a changed config.bin, and
// the journal on standard error.
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/text.h"
#include "tests/support/files.h"
#include "tests/support/process.h"
#include "tests/support/temp_dir.h"

using namespace brenko;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class HeadlessService : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(station());
    fs::create_directories(root / "xdg");
    Configure({"set", "portName", "COM1"});
    Configure({"set", "keepLog", "1"});
    // The station's own ports file: COM1 is a device path that is not
    // there yet.
    std::ofstream(station() / "ports") << "COM1=" << (root / "modem").string() << "\n";
  }
  void TearDown() override {
    if (master >= 0) close(master);
  }
  fs::path station() const { return root / "station"; }
  void Configure(std::vector<std::string> args) {
    args.insert(args.begin(), {BRENKO_CONFIG_PATH, "--dir", station().string()});
    ChildProcess tool(args, root.string(), {{"XDG_CONFIG_HOME", (root / "xdg").string()}});
    ASSERT_EQ(tool.Wait(30s), 0) << tool.Errors();
  }
  std::unique_ptr<ChildProcess> Start() {
    return std::make_unique<ChildProcess>(
        std::vector<std::string>{BRENKO_TERMINAL_PATH, "--dir", station().string()}, root.string(),
        std::map<std::string, std::string>{{"XDG_CONFIG_HOME", (root / "xdg").string()},
                                           {"JOURNAL_STREAM", kStderrIsJournal}});
  }
  // A pseudo-terminal at the device path, as a modem plugged in.
  void PlugIn() {
    int slave = -1;
    char name[256];
    ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
    close(slave);
    fs::create_symlink(name, root / "modem");
  }
  TempDir temp{"e2e"};
  const fs::path root = temp.path;
  int master = -1;
};

TEST_F(HeadlessService, APortPluggedInLateIsOpenedAndOneUnpluggedIsWaitedFor) {
  auto program = Start();
  ASSERT_TRUE(program->WaitForError("<3>the serial port COM1 cannot be opened (" + (root / "modem").string() +
                                        ": No such file or directory); trying again every 5 s",
                                    60s))
      << program->Errors();
  PlugIn();
  ASSERT_TRUE(program->WaitForError("<6>the serial port COM1 is open", 60s)) << program->Errors();
  fs::remove(root / "modem");
  ASSERT_TRUE(program->WaitForError("<3>the serial port COM1 is gone; waiting for it to come back", 120s))
      << program->Errors();
  EXPECT_TRUE(program->Running());
  std::string errors = program->Errors();
  EXPECT_EQ(errors.find("cannot be opened"), errors.rfind("cannot be opened")) << "said once: " << errors;
  EXPECT_EQ(program->Stop(SIGTERM), 0);
  EXPECT_NE(program->Errors().find("<6>stopped by SIGTERM"), std::string::npos) << program->Errors();
}

TEST_F(HeadlessService, SighupReopensTheRotatedLogAndReadsTheChangedConfiguration) {
  auto program = Start();
  ASSERT_TRUE(program->WaitForOutput("Welcome to the Brenko Terminal", 60s)) << program->Output();
  fs::rename(station() / "term.log", station() / "term.log.1");
  Configure({"station", "add", "name=Branch"});
  ASSERT_EQ(kill(program->pid(), SIGHUP), 0);
  ASSERT_TRUE(program->WaitForError("<6>config.bin read again: 1 station\n", 60s)) << program->Errors();
  Configure({"station", "add", "name=Depot"});
  ASSERT_EQ(kill(program->pid(), SIGHUP), 0);
  ASSERT_TRUE(program->WaitForError("<6>config.bin read again: 2 stations\n", 60s)) << program->Errors();
  ASSERT_TRUE(WaitUntil([&] { return ReadWholeFile(station() / "term.log").find("Настройки перечитаны") !=
                                     std::string::npos; }, 30s));
  EXPECT_EQ(ReadWholeFile(station() / "term.log.1").find("Настройки перечитаны"), std::string::npos);
  EXPECT_NE(ReadWholeFile(station() / "term.log.1").find("Welcome to the Brenko Terminal"), std::string::npos);

  // A config.bin that cannot be read leaves the loaded one in force.
  std::ofstream(station() / "config.bin", std::ios::trunc) << std::string(60, 'x');
  ASSERT_EQ(kill(program->pid(), SIGHUP), 0);
  ASSERT_TRUE(program->WaitForError("<3>config.bin could not be read again", 60s)) << program->Errors();
  EXPECT_TRUE(program->Running());
  EXPECT_EQ(program->Stop(SIGTERM), 0);
}

}  // namespace
