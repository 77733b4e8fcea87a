// modemsim on real pseudo-terminals: the program started as the other tests
// start it, its modems opened through their symlinks, calls placed the way
// the terminal places them.
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <random>
#include <set>
#include <thread>

#include "tests/support/files.h"
#include "tests/support/temp_dir.h"
#include "tools/modemsim/capture.h"
#include "tools/modemsim/modemsim.h"
#include "tools/modemsim/posix/process.h"

namespace modemsim {
namespace {

using namespace std::chrono_literals;
using Steady = std::chrono::steady_clock;

bool Exists(const std::string& path) {
  struct stat info {};
  return lstat(path.c_str(), &info) == 0;
}

int OpenRaw(const std::string& path) {
  int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return fd;
  termios raw {};
  tcgetattr(fd, &raw);
  cfmakeraw(&raw);
  tcsetattr(fd, TCSANOW, &raw);
  return fd;
}

void Write(int fd, const std::string& data) {
  size_t done = 0;
  auto deadline = Steady::now() + 30s;
  while (done < data.size() && Steady::now() < deadline) {
    pollfd p{fd, POLLOUT, 0};
    poll(&p, 1, 1000);
    ssize_t n = write(fd, data.data() + done, data.size() - done);
    if (n > 0) done += n;
  }
}

// Reads until `text` has arrived or `limit` has passed; returns all it read.
std::string ReadUntil(int fd, const std::string& text, std::chrono::milliseconds limit) {
  std::string got;
  auto deadline = Steady::now() + limit;
  while (got.find(text) == std::string::npos) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Steady::now()).count();
    if (left <= 0) break;
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left)) <= 0) continue;
    char buffer[4096];
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n > 0) got.append(buffer, n);
  }
  return got;
}

// Reads until `n` bytes have arrived or `limit` has passed.
std::string ReadCount(int fd, size_t n, std::chrono::milliseconds limit) {
  std::string got;
  auto deadline = Steady::now() + limit;
  while (got.size() < n && Steady::now() < deadline) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 1000) <= 0) continue;
    char buffer[4096];
    ssize_t r = read(fd, buffer, sizeof buffer);
    if (r > 0) got.append(buffer, r);
  }
  return got;
}

std::string Command(int fd, const std::string& command, const std::string& expect = "OK\r\n") {
  Write(fd, command + "\r");
  return ReadUntil(fd, expect, 10s);
}

// The terminal's serial read: returns once `n` bytes came, 50 ms after a byte
// with no further one, or n + 50 ms after the call.
std::string TerminalRead(int fd, size_t n) {
  std::string got;
  auto deadline = Steady::now() + std::chrono::milliseconds(n + 50);
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Steady::now()).count();
    int wait = got.empty() ? static_cast<int>(std::max<int64_t>(left, 0)) : 50;
    pollfd p{fd, POLLIN, 0};
    if (got.size() >= n || wait == 0 || poll(&p, 1, wait) <= 0) return got;
    char buffer[256];
    ssize_t r = read(fd, buffer, std::min(sizeof buffer, n - got.size()));
    if (r > 0) got.append(buffer, r);
  }
}

// The terminal compares replies with CR and LF taken out.
std::string Clean(const std::string& reply) {
  std::string out;
  for (char c : reply) {
    if (c != '\r' && c != '\n') out += c;
  }
  return out;
}

// Writes both blocks at once and reads both sides until each has all the other sent.
void Cross(int a, const std::string& toB, int b, const std::string& toA, std::string& atA, std::string& atB) {
  size_t sentA = 0, sentB = 0;
  auto deadline = Steady::now() + 60s;
  while ((atA.size() < toA.size() || atB.size() < toB.size()) && Steady::now() < deadline) {
    pollfd p[2] = {{a, POLLIN, 0}, {b, POLLIN, 0}};
    if (sentA < toB.size()) p[0].events |= POLLOUT;
    if (sentB < toA.size()) p[1].events |= POLLOUT;
    poll(p, 2, 1000);
    char buffer[4096];
    ssize_t n;
    if ((p[0].revents & POLLOUT) && (n = write(a, toB.data() + sentA, std::min<size_t>(512, toB.size() - sentA))) > 0) sentA += n;
    if ((p[1].revents & POLLOUT) && (n = write(b, toA.data() + sentB, std::min<size_t>(512, toA.size() - sentB))) > 0) sentB += n;
    if ((p[0].revents & POLLIN) && (n = read(a, buffer, sizeof buffer)) > 0) atA.append(buffer, n);
    if ((p[1].revents & POLLIN) && (n = read(b, buffer, sizeof buffer)) > 0) atB.append(buffer, n);
  }
}

class ModemsimPtys : public ::testing::Test {
 protected:
  void Launch(std::vector<std::string> args) {
    args.insert(args.end(), {"--log", dir + "/modemsim.log"});
    std::string error;
    ASSERT_TRUE(process.Start(MODEMSIM_PATH, args, 30s, &error)) << error;
  }
  void TearDown() override {
    for (int fd : fds) close(fd);
    process.Stop();
  }
  int Open(const std::string& name) {
    int fd = OpenRaw(dir + "/" + name);
    if (fd >= 0) fds.push_back(fd);
    return fd;
  }
  void Connect(int caller, int callee, const std::string& number) {
    ASSERT_NE(Command(callee, "ATS0=1").find("OK"), std::string::npos);
    Write(caller, "ATDT" + number + "\r");
    ASSERT_NE(ReadUntil(caller, "CONNECT 33600\r\n", 30s).find("CONNECT 33600"), std::string::npos);
    ASSERT_NE(ReadUntil(callee, "CONNECT 33600\r\n", 10s).find("CONNECT 33600"), std::string::npos);
  }
  // Waits for `text` to appear in the transcript.
  bool LogShows(const std::string& text) {
    auto deadline = Steady::now() + 10s;
    while (Log().find(text) == std::string::npos) {
      if (Steady::now() > deadline) return false;
      std::this_thread::sleep_for(20ms);  // the transcript is a file: look again shortly
    }
    return true;
  }
  std::string Log() { return ReadWholeFile(dir + "/modemsim.log"); }

  TempDir temp;
  const std::string dir = temp.path;
  ModemsimProcess process;
  std::vector<int> fds;
};

TEST_F(ModemsimPtys, CallCarriesEveryByteValueBothWaysAndHangUpIsSeen) {
  Launch({"--modem", dir + "/a=1001", "--modem", dir + "/b=1002", "--rate", "20000", "--latency", "20"});
  int a = Open("a"), b = Open("b");
  ASSERT_GE(a, 0);
  ASSERT_GE(b, 0);
  Connect(a, b, "1002");
  // Every byte value, XON/XOFF, CR and "+" included, must pass unchanged.
  std::string toB, toA;
  std::mt19937 random(5);
  for (int i = 0; i < 30000; ++i) toB += static_cast<char>(i % 256);
  for (int i = 0; i < 8000; ++i) toA += static_cast<char>(random());
  std::string atA, atB;
  Cross(a, toB, b, toA, atA, atB);
  EXPECT_TRUE(atB == toB) << "B got " << atB.size() << " of " << toB.size() << " bytes";
  EXPECT_TRUE(atA == toA) << "A got " << atA.size() << " of " << toA.size() << " bytes";

  std::this_thread::sleep_for(1100ms);  // the escape's guard time, not a wait for an event
  Write(a, "+++");
  EXPECT_EQ(ReadUntil(a, "OK\r\n", 10s), "\r\nOK\r\n");
  EXPECT_EQ(Command(a, "ATH"), "ATH\r\r\nOK\r\n");
  std::string lost = ReadUntil(b, "NO CARRIER\r\n", 10s);
  EXPECT_EQ(lost, "+++\r\nNO CARRIER\r\n");
  EXPECT_NE(Log().find("30003 bytes sent"), std::string::npos) << Log();
}

// A pty has no DTR: output speed B0 stands for it, as a serial port is hung
// up through termios, with the device kept open.
TEST_F(ModemsimPtys, SpeedZeroIsDtrDroppedAndEndsTheCall) {
  Launch({"--modem", dir + "/a=1001", "--modem", dir + "/b=1002", "--rate", "20000"});
  int a = Open("a"), b = Open("b");
  ASSERT_GE(a, 0);
  ASSERT_GE(b, 0);
  Connect(a, b, "1002");
  termios before {}, hungUp {};
  ASSERT_EQ(tcgetattr(a, &before), 0);
  hungUp = before;
  cfsetospeed(&hungUp, B0);
  ASSERT_EQ(tcsetattr(a, TCSANOW, &hungUp), 0);
  EXPECT_NE(ReadUntil(b, "NO CARRIER\r\n", 10s).find("NO CARRIER"), std::string::npos);
  ASSERT_TRUE(LogShows("modem 1001: DTR dropped")) << Log();
  ASSERT_EQ(tcsetattr(a, TCSANOW, &before), 0);
  ASSERT_TRUE(LogShows("modem 1001: DTR raised")) << Log();
  EXPECT_EQ(Command(a, "ATZ"), "ATZ\r\r\nOK\r\n");
}

// A login one way, the reply the other, then more of the first side: the
// capture holds each side's bytes whole and the three turns in their order.
TEST_F(ModemsimPtys, CaptureHoldsBothDirectionsOfACallInOrder) {
  const std::string capture = dir + "/line.cap";
  Launch({"--modem", dir + "/a=1001", "--modem", dir + "/b=1002", "--rate", "20000", "--capture", capture});
  int a = Open("a"), b = Open("b");
  ASSERT_GE(a, 0);
  ASSERT_GE(b, 0);
  Connect(a, b, "1002");
  std::string file;
  for (int i = 0; i < 3000; ++i) file += static_cast<char>(i * 37 % 256);
  const std::string turns[] = {"LOGIN branch7 PASSWORD s3cr3t\r", file, "NEXT\r"};
  Write(a, turns[0]);
  ASSERT_EQ(ReadCount(b, turns[0].size(), 20s), turns[0]);
  Write(b, turns[1]);
  ASSERT_TRUE(ReadCount(a, turns[1].size(), 20s) == turns[1]);
  Write(a, turns[2]);
  ASSERT_EQ(ReadCount(b, turns[2].size(), 20s), turns[2]);
  EXPECT_EQ(process.Stop(), 0);

  bool complete = false;
  std::vector<CapturedChunk> chunks = ReadCaptureFile(capture, &complete);
  EXPECT_TRUE(complete);
  // A pty read may split a turn; consecutive records of one side join up.
  std::vector<std::pair<char, std::string>> seen;
  for (const CapturedChunk& c : chunks) {
    EXPECT_EQ(c.call, 1u);
    if (seen.empty() || seen.back().first != c.direction) seen.emplace_back(c.direction, "");
    seen.back().second += c.data;
  }
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0], std::make_pair('>', turns[0]));
  EXPECT_TRUE(seen[1] == std::make_pair('<', turns[1])) << seen[1].second.size() << " bytes from B";
  EXPECT_EQ(seen[2], std::make_pair('>', turns[2]));
}

// A program that stops reading holds the line back, and the line its sender:
// the sender's writes stop being taken, and nothing is lost.
TEST_F(ModemsimPtys, AReceiverThatDoesNotReadStopsTheSender) {
  Launch({"--modem", dir + "/a=1001", "--modem", dir + "/b=1002", "--rate", "200000"});
  int a = Open("a"), b = Open("b");
  ASSERT_GE(a, 0);
  ASSERT_GE(b, 0);
  Connect(a, b, "1002");
  std::string sent;
  char chunk[4096];
  auto deadline = Steady::now() + 60s;
  auto lastTaken = Steady::now();
  // Writes until nothing has been taken for 2 s.
  while (Steady::now() - lastTaken < 2s && Steady::now() < deadline && sent.size() < (64u << 20)) {
    for (size_t i = 0; i < sizeof chunk; ++i) chunk[i] = static_cast<char>((sent.size() + i) * 31 / 7);
    pollfd p{a, POLLOUT, 0};
    poll(&p, 1, 100);
    ssize_t n = write(a, chunk, sizeof chunk);
    if (n > 0) {
      sent.append(chunk, n);
      lastTaken = Steady::now();
    }
  }
  EXPECT_LT(sent.size(), 4u << 20) << "the sender was never held back";
  std::string got = ReadCount(b, sent.size(), 60s);
  EXPECT_TRUE(got == sent) << "got " << got.size() << " of " << sent.size();
}

TEST_F(ModemsimPtys, FaultsFromTheCommandLineHitTheFirstCallOnly) {
  Launch({"--modem", dir + "/a=1001", "--modem", dir + "/b=1002", "--rate", "20000", "--cut-after", "1000",
          "--corrupt", "0.5", "--seed", "3", "--fault-calls", "1"});
  int a = Open("a"), b = Open("b");
  ASSERT_GE(a, 0);
  ASSERT_GE(b, 0);
  const std::string block(2000, 'x');
  Connect(a, b, "1002");
  Write(a, block);
  std::string got = ReadUntil(b, "\r\nNO CARRIER\r\n", 20s);
  EXPECT_NE(ReadUntil(a, "NO CARRIER", 10s).find("NO CARRIER"), std::string::npos);
  ASSERT_EQ(got.size(), 1000u + 14u);
  EXPECT_NE(got.substr(0, 1000), block.substr(0, 1000));  // about half the bytes flipped

  Connect(a, b, "1002");
  Write(a, block);
  EXPECT_EQ(ReadCount(b, block.size(), 20s), block);
}

TEST_F(ModemsimPtys, BusyUnknownAndUnansweredNumbersFail) {
  Launch({"--modem", dir + "/a=1001", "--modem", dir + "/c=1003,busy", "--modem", dir + "/d=1004",
          "--no-answer-after", "3"});
  int a = Open("a");
  ASSERT_GE(a, 0);
  EXPECT_NE(Command(a, "ATDT1003", "BUSY\r\n").find("BUSY"), std::string::npos);
  EXPECT_NE(Command(a, "ATDT9999", "NO CARRIER\r\n").find("NO CARRIER"), std::string::npos);
  auto dialed = Steady::now();
  std::string reply = Command(a, "ATDT1004", "NO ANSWER\r\n");
  EXPECT_NE(reply.find("RINGING"), std::string::npos) << reply;
  EXPECT_NE(reply.find("NO ANSWER"), std::string::npos) << reply;
  EXPECT_GE(Steady::now() - dialed, 2900ms);
}

// A hub's many lines: 32 callers dial one hunt group of 32 modems at once;
// each call takes a member of its own, and each pair carries its own bytes.
TEST_F(ModemsimPtys, ManyCallersIntoOneHuntGroupEachGetAModemOfTheirOwn) {
  constexpr int kPairs = 32;
  std::vector<std::string> args;
  for (int i = 0; i < kPairs; ++i) {
    args.insert(args.end(), {"--modem", dir + "/caller" + std::to_string(i) + "=" + std::to_string(1001 + i)});
    args.insert(args.end(), {"--modem", dir + "/hub" + std::to_string(i) + "=2000"});
  }
  Launch(args);
  std::vector<int> callers, hub;
  for (int i = 0; i < kPairs; ++i) {
    callers.push_back(Open("caller" + std::to_string(i)));
    hub.push_back(Open("hub" + std::to_string(i)));
    ASSERT_GE(callers.back(), 0);
    ASSERT_GE(hub.back(), 0);
    ASSERT_NE(Command(hub.back(), "ATS0=1").find("OK"), std::string::npos);
  }
  for (int fd : callers) Write(fd, "ATDT2000\r");
  for (int i = 0; i < kPairs; ++i) {
    ASSERT_NE(ReadUntil(callers[i], "CONNECT 33600\r\n", 60s).find("CONNECT"), std::string::npos) << i;
    ASSERT_NE(ReadUntil(hub[i], "CONNECT 33600\r\n", 10s).find("CONNECT"), std::string::npos) << i;
  }
  for (int i = 0; i < kPairs; ++i) Write(callers[i], "from " + std::to_string(i) + "\n");
  // Each member sends back what its caller said: every caller hears its own words.
  std::set<std::string> heard;
  for (int fd : hub) {
    std::string words = ReadUntil(fd, "\n", 20s);
    heard.insert(words);
    Write(fd, "back " + words);
  }
  EXPECT_EQ(heard.size(), static_cast<size_t>(kPairs));
  for (int i = 0; i < kPairs; ++i) {
    const std::string back = "back from " + std::to_string(i) + "\n";
    EXPECT_EQ(ReadUntil(callers[i], back, 20s), back) << i;
  }
  EXPECT_TRUE(LogShows("connected 1032 -> 2000/"));
}

TEST_F(ModemsimPtys, GarbageAndClosedPortsLeaveItWorking) {
  Launch({"--modem", dir + "/a=1001", "--modem", dir + "/b=1002"});
  int a = Open("a"), b = Open("b");
  ASSERT_GE(a, 0);
  ASSERT_GE(b, 0);
  std::string garbage;
  std::mt19937 random(9);
  for (int i = 0; i < 5000; ++i) garbage += static_cast<char>(random());
  Write(a, garbage);
  EXPECT_NE(Command(a, "\rATZ").find("ATZ\r\r\nOK\r\n"), std::string::npos);
  EXPECT_NE(Command(a, "ATDT1$%^&002", "ERROR\r\n").find("ERROR"), std::string::npos);

  // A program closing its device mid-call hangs up; the next one gets a fresh
  // modem on a raw line, even though this one left it cooked.
  Connect(a, b, "1002");
  termios cooked {};
  tcgetattr(b, &cooked);
  cooked.c_lflag |= ECHO | ICANON;
  tcsetattr(b, TCSANOW, &cooked);
  close(b);
  fds.pop_back();
  EXPECT_NE(ReadUntil(a, "NO CARRIER\r\n", 10s).find("NO CARRIER"), std::string::npos);
  b = open((dir + "/b").c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(b, 0);
  fds.push_back(b);
  termios now {};
  tcgetattr(b, &now);
  EXPECT_EQ(now.c_lflag & (ECHO | ICANON), 0u);
  EXPECT_EQ(Command(b, "ATZ"), "ATZ\r\r\nOK\r\n");
  EXPECT_TRUE(process.Running());
  // A program that writes a command and closes at once, between two of the
  // simulator's looks at a closed device, is still heard.
  close(a);
  fds.erase(fds.begin());
  ASSERT_TRUE(LogShows("modem 1001: port closed"));
  int brief = OpenRaw(dir + "/a");
  ASSERT_GE(brief, 0);
  Write(brief, "ATS7=77\r");
  close(brief);
  EXPECT_TRUE(LogShows("command \"ATS7=77\"")) << Log();
  a = Open("a");
  ASSERT_GE(a, 0);
  EXPECT_EQ(Command(a, "ATS7?"), "ATS7?\r\r\n077\r\n\r\nOK\r\n");
  close(a);
  close(b);
  fds.clear();
  EXPECT_EQ(process.Stop(), 0);
  EXPECT_FALSE(Exists(dir + "/a"));
  EXPECT_FALSE(Exists(dir + "/b"));
}

// Both sides talk exactly as the terminal does: a command, 1 s, one read.
TEST_F(ModemsimPtys, TheTerminalsFixedPausesFitTheModemDialogue) {
  Launch({"--modem", dir + "/a=1001", "--modem", dir + "/b=1002"});
  int a = Open("a"), b = Open("b");
  ASSERT_GE(a, 0);
  ASSERT_GE(b, 0);
  auto exchange = [](int fd, const std::string& text) {
    Write(fd, text == "+++" ? text : text + "\r");
    std::this_thread::sleep_for(1s);
    return Clean(TerminalRead(fd, 255));
  };
  for (const char* setup : {"ATZ", "AT&F", "ATS0=1"}) EXPECT_EQ(exchange(b, setup), std::string(setup) + "OK");
  std::string answered;
  std::thread answer([&] {
    for (int poll = 0; poll < 30 && answered.rfind("CONNECT", 0) != 0; ++poll) {
      std::this_thread::sleep_for(1s);
      answered = Clean(TerminalRead(b, 100));
    }
  });
  EXPECT_EQ(exchange(a, "ATZ"), "ATZOK");
  EXPECT_EQ(exchange(a, "AT&F"), "AT&FOK");
  EXPECT_EQ(exchange(a, "ATDT1002"), "ATDT1002");
  std::string line;
  for (int i = 0; i < 8 && line.rfind("CONNECT", 0) != 0; ++i) {
    line.clear();
    auto deadline = Steady::now() + 20s;
    while (line.empty() && Steady::now() < deadline) line = Clean(TerminalRead(a, 255));
  }
  answer.join();
  EXPECT_EQ(line, "CONNECT 33600");
  EXPECT_EQ(answered, "CONNECT 33600");

  std::this_thread::sleep_for(1s);
  EXPECT_EQ(exchange(a, "+++"), "OK");
  EXPECT_EQ(exchange(a, "ATH"), "ATHOK");
  EXPECT_EQ(exchange(a, "ATZ"), "ATZOK");
  EXPECT_NE(ReadUntil(b, "NO CARRIER", 5s).find("NO CARRIER"), std::string::npos);
}

TEST(ModemsimInProcess, StartMakesTheLinksAndStopRemovesThem) {
  TempDir temp;
  const std::string dir = temp.path;
  std::vector<std::string> lines;
  Config config;
  config.modems = {{dir + "/a", "1001"}, {dir + "/b", "1002"}};
  config.logSink = [&](const std::string& text) { lines.push_back(text); };
  {
    Simulator simulator(config);
    std::string error;
    ASSERT_TRUE(simulator.Start(&error)) << error;
    char target[256] = {};
    ASSERT_GT(readlink((dir + "/a").c_str(), target, sizeof target - 1), 0);
    EXPECT_EQ(std::string(target).rfind("/dev/pts/", 0), 0u) << target;
    int a = OpenRaw(dir + "/a");
    ASSERT_GE(a, 0);
    EXPECT_EQ(Command(a, "ATZ"), "ATZ\r\r\nOK\r\n");
    close(a);
    simulator.Stop();
    EXPECT_FALSE(Exists(dir + "/a"));
    EXPECT_FALSE(Exists(dir + "/b"));
  }
  // A path held by another file is refused and left as it was.
  std::ofstream(dir + "/b") << "keep";
  Simulator refused(config);
  std::string error;
  EXPECT_FALSE(refused.Start(&error));
  EXPECT_NE(error.find(dir + "/b"), std::string::npos) << error;
  EXPECT_FALSE(Exists(dir + "/a"));
  EXPECT_EQ(ReadWholeFile(dir + "/b"), "keep");
}

}  // namespace
}  // namespace modemsim
