// The start-up sequence with a recording shell, front end and link.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/program.h"
#include "app/startup.h"

using namespace brenko;

namespace {

namespace fs = std::filesystem;

// Everything the sequence does, in order, as one list of events.
std::vector<std::string> events;
std::mutex eventsMutex;

void Record(const std::string& event) {
  std::lock_guard<std::mutex> lock(eventsMutex);
  events.push_back(event);
}

class RecordingFrontEnd : public FrontEnd {
 public:
  void StatusChanged(const char*, const char* entry) override {
    // The answer thread's first entry may come anywhere among the banner's.
    if (std::string(entry) != "Ждущий режим...") Record(std::string("status:") + entry);
  }
  void CallerConnected() override {}
  void ErrorBox(const char* text, const char* caption, bool) override {
    Record(std::string("box:") + caption + ":" + text);
  }
};

class RecordingLink : public ModemLink {
 public:
  bool openPortResult = false;
  bool OpenPort(const char* name, const uint8_t*) override {
    Record(std::string("port:") + name);
    return openPortResult;
  }
  bool OpenLog() override {
    Record("openlog");
    logEnabled = 1;
    return true;
  }
  void LogLine(const char* text) override {
    if (logEnabled) Record(std::string("log:") + text);
  }
  // The answer thread started by start-up waits here for the whole test.
  bool WaitForCall(CallNotice*, int32_t) override {
    std::this_thread::sleep_for(std::chrono::hours(1));
    return false;
  }
};

class RecordingShell : public Shell {
 public:
  bool anotherCopy = false;
  bool windowCreated = true;
  std::string dir;
  bool AnotherCopyRuns() override { return anotherCopy; }
  bool ProgramDirectory(char* out, int size) override {
    std::snprintf(out, size_t(size), "%s", dir.c_str());
    return true;
  }
  bool CreateMainWindow() override {
    Record("window");
    return windowCreated;
  }
  void StartCheckTimer(int seconds) override { Record("timer:" + std::to_string(seconds)); }
  void FormatBannerDate(char* out, int size) override { std::snprintf(out, size_t(size), "20 декабря 2026г"); }
  void ShowMainWindow(bool hidden) override { Record(hidden ? "show:hidden" : "show"); }
};

class StartUpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    events.clear();
    root = fs::temp_directory_path() / ("startup-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root);
    fs::create_directories(root / "xdg");
    setenv("XDG_CONFIG_HOME", (root / "xdg").c_str(), 1);
    shell.dir = root.string();
  }
  fs::path root;
  RecordingShell shell;
  // Answer threads of earlier tests still report to the front end.
  static inline RecordingFrontEnd frontEnd;
  Program& program = NewProgram();
  RecordingLink& link = static_cast<RecordingLink&>(program.link);

  // The answer thread a start-up leaves behind keeps its program, so
  // programs live until the test program ends.
  static Program& NewProgram() {
    static std::vector<std::unique_ptr<RecordingLink>> links;
    static std::vector<std::unique_ptr<Program>> programs;
    links.push_back(std::make_unique<RecordingLink>());
    programs.push_back(std::make_unique<Program>(*links.back(), frontEnd));
    return *programs.back();
  }
};

TEST_F(StartUpTest, SecondCopyEndsWithoutTouchingAnything) {
  shell.anotherCopy = true;
  EXPECT_EQ(StartUp(shell, program), StartOutcome::AnotherCopy);
  EXPECT_TRUE(events.empty());
  EXPECT_FALSE(fs::exists(root / "config.bin"));
}

TEST_F(StartUpTest, FirstRunMakesOneBlankStationAndReportsThePort) {
  EXPECT_EQ(StartUp(shell, program), StartOutcome::Running);
  EXPECT_TRUE(fs::exists(root / "config.bin"));
  EXPECT_EQ(fs::file_size(root / "config.bin"), 0u);
  ASSERT_EQ(program.config.stations.Count(), 1);
  EXPECT_EQ(program.config.settings.stationCount, 1);
  StationRecord blank{};
  EXPECT_EQ(std::memcmp(&(*program.config.stations.Snapshot())[0], &blank, sizeof blank), 0);
  // No log was asked for: the banner reaches only the panel.
  std::vector<std::string> expected = {
      "window", "port:", "box:error:Error open port", "timer:0",
      "status:20 декабря 2026г", "status:Welcome to the Brenko Terminal", "show"};
  EXPECT_EQ(events, expected);
}

TEST_F(StartUpTest, LogBannerOrderAndHiddenWindow) {
  link.openPortResult = true;
  // keepLog and hideToTray come from config.bin; set them after loading by
  // letting the shell's window step flip them, as a loaded file would.
  struct FlagShell : RecordingShell {
    explicit FlagShell(SettingsBlock& s) : settings(s) {}
    SettingsBlock& settings;
    bool CreateMainWindow() override {
      settings.keepLog = 1;
      settings.hideToTray = 1;
      return RecordingShell::CreateMainWindow();
    }
  } flagShell(program.config.settings);
  flagShell.dir = shell.dir;
  EXPECT_EQ(StartUp(flagShell, program), StartOutcome::Running);
  const std::string stars(51, '*');
  std::vector<std::string> expected = {
      "window", "port:", "timer:0", "openlog",
      "log:" + stars, "log:20 декабря 2026г", "status:20 декабря 2026г", "log:" + stars,
      "status:Welcome to the Brenko Terminal", "log:Welcome to the Brenko Terminal", "show:hidden"};
  EXPECT_EQ(events, expected);
}

TEST_F(StartUpTest, NoMainWindowEndsTheProgram) {
  shell.windowCreated = false;
  EXPECT_NE(StartUp(shell, program), StartOutcome::Running);
  EXPECT_EQ(events, std::vector<std::string>{"window"});
}

}  // namespace
