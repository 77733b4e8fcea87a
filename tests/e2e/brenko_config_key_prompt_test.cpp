// The key command on a terminal: asked twice, never echoed, refused when
// the two entries differ. Runs the tool on a pseudo-terminal.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "config/scramble.h"
#include "tests/support/config_dirs.h"

using namespace brenko;

namespace {

// The exit code stays -1 if the pseudo-terminal could not be made or the tool was ended by a
// signal, so no normal exit status can be mistaken for either. The screen text keeps adding up
// from one wait to the next.
struct PromptRun {
  int exitCode = -1;
  std::string screen;
};

class KeyPromptTest : public ConfigDirs {
 protected:
  // Reads from the terminal until `text` appears or it closes; generous
  // limit, so a loaded machine only makes it slower.
  bool WaitFor(int fd, const std::string& text, std::string& screen) {
    for (int rounds = 0; rounds < 300; ++rounds) {
      // The whole text so far is searched, so a prompt split over two reads is still found, and
      // one that came with earlier output counts at once.
      if (screen.find(text) != std::string::npos) return true;
      pollfd p{fd, POLLIN, 0};
      if (poll(&p, 1, 100) <= 0) continue;
      char buf[256];
      ssize_t n = read(fd, buf, sizeof buf);
      // On Linux, reading the master fails once the other side is closed, so an error here is the
      // normal end of output.
      if (n <= 0) return screen.find(text) != std::string::npos;
      screen.append(buf, size_t(n));
    }
    return false;
  }

  PromptRun TypeKeys(const std::string& first, const std::string& second) {
    PromptRun run;
    int master = -1;
    pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
    if (pid == 0) {
      setenv("LANG", "C.UTF-8", 1);
      execl(BRENKO_CONFIG_PATH, BRENKO_CONFIG_PATH, "--dir", programDir.path.c_str(), "key",
            static_cast<char*>(nullptr));
      _exit(127);
    }
    if (pid < 0) return run;
    // A new terminal echoes by default, so the key is typed only after the prompt has appeared.
    if (WaitFor(master, "New key: ", run.screen)) {
      (void)!write(master, (first + "\n").data(), first.size() + 1);
      if (WaitFor(master, "Repeat the key: ", run.screen)) {
        (void)!write(master, (second + "\n").data(), second.size() + 1);
      }
    }
    // Reading on to the end also collects the tool's last messages, such as the refusal of
    // differing entries.
    WaitFor(master, "\x04never", run.screen);  // until the tool closes the terminal
    // Closing before waitpid hangs up the terminal, so a tool still waiting for input gets a
    // hangup and does not block the wait.
    close(master);
    int status = 0;
    if (waitpid(pid, &status, 0) == pid && WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
    return run;
  }

  std::string KeyFile() { return ReadWholeFile(configHome / "brenko-terminal/key"); }
};

TEST_F(KeyPromptTest, AsksTwiceWithoutEchoAndRefusesDifferentEntries) {
  PromptRun run = TypeKeys("hidden-1", "hidden-1");
  ASSERT_EQ(run.exitCode, 0) << run.screen;
  EXPECT_EQ(run.screen.find("hidden"), std::string::npos) << run.screen;
  char stored[256] = "hidden-1";
  EXPECT_EQ(KeyFile(), ScrambleKey(stored));
  const std::string configBefore = ReadWholeFile(ConfigPath());

  run = TypeKeys("other-1", "other-2");
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_NE(run.screen.find("do not match"), std::string::npos) << run.screen;
  EXPECT_EQ(run.screen.find("other"), std::string::npos) << run.screen;
  // This compares with the same buffer that was passed to ScrambleKey above, so it relies on that
  // call having left the scrambled form there.
  EXPECT_EQ(KeyFile(), stored);
  EXPECT_EQ(ReadWholeFile(ConfigPath()), configBefore);
}

}  // namespace
