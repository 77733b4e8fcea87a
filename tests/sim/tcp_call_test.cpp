// Calls over TCP on loopback: a caller's link dialling "tcp:127.0.0.1:port"
// and the scheduler's TCP listener answering, both with the real link code
// and real sockets, in real time with short limits.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>

#include "config/station_options.h"
#include "link/modem_link.h"
#include "platform/tcp_stream.h"
#include "sched/station_policies.h"
#include "sched/tcp_listener.h"
#include "tests/support/files.h"
#include "tests/support/temp_dir.h"

using namespace brenko;
namespace fs = std::filesystem;

namespace {

constexpr char kKey[] = "tcp-test-key";

class JournalLines : public FrontEnd {
 public:
  void CallerConnected() override {}
  void StatusChanged(const char*, const char*) override {}
  void ErrorBox(const char*, const char*, bool) override {}
  void Journal(JournalLevel, const std::string& text) override {
    std::lock_guard<std::mutex> lock(mutex_);
    lines_.push_back(text);
  }
  int Count(const std::string& part) {
    std::lock_guard<std::mutex> lock(mutex_);
    return int(std::count_if(lines_.begin(), lines_.end(),
                             [&](const std::string& l) { return l.find(part) != std::string::npos; }));
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> lines_;
};

// What the caller's link tells.
class CallerEvents : public LinkEvents {
 public:
  void TransferProgressed(const TransferProgress& p) override { resumedAt = std::max(resumedAt, p.resumedAt); }
  void IdentificationFailed(Refusal why, const std::string&) override { refusal = why; }
  int64_t resumedAt = 0;
  std::optional<Refusal> refusal;
};

// The modem's port while a TCP call is made: nothing may be written to it.
class ModemPort : public SerialPort {
 public:
  void Configure(const SerialParams&) override {}
  CommTimeouts GetTimeouts() override { return {}; }
  void SetTimeouts(const CommTimeouts&) override {}
  int Read(uint8_t*, int) override { return 0; }
  int Write(const uint8_t*, int n) override {
    written += n;
    return n;
  }
  bool Flush() override { return true; }
  void DiscardInput() override {}
  int written = 0;
};

void CheapKeys(ModemLink::Offer& offer) {
  offer.passwordKeyCost = {1u << 10, 1};
  offer.olderPasswordKeyCost = {1u << 10, 2};
}

bool WaitFor(const std::function<bool()>& done, int seconds = 20) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

int OpenDescriptors() {
  int n = 0;
  for (const auto& e : fs::directory_iterator("/proc/self/fd")) n += e.exists() ? 1 : 0;
  return n;
}

// The caller's link, its log lines kept.
class CallerLink : public ModemLink {
 public:
  void LogLine(const char* text) override { log.emplace_back(text); }
  int Count(const std::string& line) const { return int(std::count(log.begin(), log.end(), line)); }
  std::vector<std::string> log;
};

// One station ("branch") as the listener's station set knows it, and the
// caller that is that station.
struct TcpWorld {
  explicit TcpWorld(const std::string& stationOptions = "branch\ttcpPairing=1\r\n", TcpListenLimits limits = Short())
      : inbox(answerDir.Sub("in")), outbox(callerDir.Sub("out")) {
    WriteWholeFile(answerDir / kStationOptionsFileName, stationOptions);
    std::snprintf(config.programDir, sizeof config.programDir, "%s", answerDir.path.c_str());
    StationRecord r{};
    std::strcpy(r.name, "Branch");
    std::strcpy(r.login, "branch");
    std::strcpy(r.password, "secret");
    std::snprintf(r.inboxDir, sizeof r.inboxDir, "%s", inbox.c_str());
    config.UseStations({r});
    ModemLink::Offer offer = ModemLink().offer;  // its nonces' source too
    CheapKeys(offer);
    offer.policies = &answerPolicies;
    listener = std::make_unique<TcpListener>(config, journal, offer, claims, [this](const CallRecord& r) {
      std::lock_guard<std::mutex> lock(recordsMutex);
      records.push_back(r);
    }, [this](const std::string& login) { return login == "branch" && sendingToBranch.load(); }, limits);
    EXPECT_TRUE(listener->Start("127.0.0.1:0"));
    phone = "tcp:127.0.0.1:" + std::to_string(listener->Port());
    caller.SetProgramDirectory(callerDir.path.c_str());
    CheapKeys(caller.offer);
    caller.offer.policies = &callerPolicies;
    caller.events = &callerEvents;
  }
  static TcpListenLimits Short() {
    TcpListenLimits l;
    l.identifyMs = 3000;
    l.connections = 12;
    l.perAddress = 2;
    l.firstPauseMs = 200;
    l.maxPauseMs = 800;
    return l;
  }
  // Dials, logs in, sends `names` from the outbox; true when all went.
  bool Call(const std::vector<std::string>& names, const char* password = "secret") {
    callerEvents = {};
    if (!caller.Dial(phone.c_str(), 1, true)) return false;
    bool ok = caller.Login("branch", password);
    for (size_t i = 0; ok && i < names.size(); ++i)
      ok = caller.Send((outbox + "/" + names[i]).c_str(), names[i].c_str()).outcome == Sent::Delivered;
    if (ok) ok = caller.SendNoMoreFiles();
    caller.HangUp();
    return ok;
  }
  bool Quiet() {
    return WaitFor([&] { return listener->Serving() == 0; });
  }
  CallRecord LastRecord() {
    std::lock_guard<std::mutex> lock(recordsMutex);
    return records.empty() ? CallRecord{} : records.back();
  }

  TempDir answerDir{"tcp-answer"}, callerDir{"tcp-call"};
  std::string inbox, outbox;
  JournalLines journal;
  Configuration config;
  // In answerDir, the station locks the modem's lines take.
  StationClaims claims{config.programDir};
  std::mutex recordsMutex;
  std::vector<CallRecord> records;
  // A call of ours over TCP to the station holds its claim.
  std::atomic<bool> sendingToBranch{false};
  StationPolicies answerPolicies{answerDir.path.c_str(), kKey, &journal};
  StationPolicies callerPolicies{callerDir.path.c_str(), kKey};
  std::unique_ptr<TcpListener> listener;
  std::string phone;
  CallerLink caller;
  CallerEvents callerEvents;
};

std::string EveryByteValue(size_t n) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = char(i % 7 == 0 ? 0xFF : (i * 131 + i / 256) & 0xFF);
  for (size_t b = 0; b < 256 && b < n; ++b) s[b] = char(b);
  return s;
}

// A secure call, with no modem command on the modem's port, which is back
// as the link's port after the hang-up; the files arrive whole.
TEST(TcpCall, FilesOfEveryByteValueArriveOverASecureCallWithTheModemLeftAlone) {
  TcpWorld w;
  auto modem = std::make_unique<ModemPort>();
  ModemPort* modemPort = modem.get();
  w.caller.AttachPort(std::move(modem));
  const std::string a = EveryByteValue(1'000'000), b = EveryByteValue(1);
  WriteWholeFile(w.outbox + "/a.bin", a);
  WriteWholeFile(w.outbox + "/b.bin", b);
  ASSERT_TRUE(w.caller.Dial(w.phone.c_str(), 1, true));
  ASSERT_TRUE(w.caller.Login("branch", "secret"));
  EXPECT_TRUE(w.caller.secured());
  EXPECT_EQ(w.caller.Send((w.outbox + "/a.bin").c_str(), "a.bin").outcome, Sent::Delivered);
  EXPECT_EQ(w.caller.Send((w.outbox + "/b.bin").c_str(), "b.bin").outcome, Sent::Delivered);
  EXPECT_TRUE(w.caller.SendNoMoreFiles());
  EXPECT_TRUE(w.caller.HangUp());
  EXPECT_EQ(w.caller.port.get(), modemPort);
  EXPECT_FALSE(w.caller.overTcp());
  EXPECT_EQ(modemPort->written, 0);
  // Nothing sent twice: the head of a file that came with the secure
  // call's proof was answered at once.
  EXPECT_EQ(w.caller.Count("Утерянных байт - 0"), 2);
  ASSERT_TRUE(w.Quiet());
  EXPECT_EQ(ReadWholeFile(w.inbox + "/a.bin"), a);
  EXPECT_EQ(ReadWholeFile(w.inbox + "/b.bin"), b);
  EXPECT_EQ(w.journal.Count("call over TCP from station Branch at 127.0.0.1:"), 1);
}

// A station not paired yet comes in only where tcpPairing lets it; once
// paired, it comes in without it. A call that cannot be secure never gets
// as far as the password.
TEST(TcpCall, OnlySecureCallsOfPairedOrAllowedStationsAreTaken) {
  {
    TcpWorld w("branch\r\n");
    EXPECT_FALSE(w.Call({}));
    ASSERT_TRUE(w.Quiet());
    EXPECT_EQ(w.journal.Count("refused over TCP: it is not paired with us yet"), 1);
  }
  {
    TcpWorld w;
    ASSERT_TRUE(w.Call({}));  // pairs
    ASSERT_TRUE(w.Quiet());
    WriteWholeFile(w.answerDir / kStationOptionsFileName, "branch\r\n");
    EXPECT_TRUE(w.Call({})) << "paired: tcpPairing no longer needed";
  }
  {
    TcpWorld w;
    w.caller.offer.secure = false;  // a caller set to secure=off: the listener refuses it at the login
    EXPECT_FALSE(w.Call({}));
    ASSERT_TRUE(w.callerEvents.refusal);
    EXPECT_EQ(*w.callerEvents.refusal, Refusal::SecureRequiredThere);
  }
}

// The call holds its station's claim (the lock a modem line takes) from the
// identification to its end; a station held elsewhere is told busy by the
// call's end, before a byte is stored, unless the holder is a call of ours
// to it over TCP (which only sends). Each call is recorded as line 0's.
TEST(TcpCall, ACallHoldsItsStationsClaimAndAHeldStationIsToldBusy) {
  TcpWorld w;
  WriteWholeFile(w.outbox + "/f.txt", "held or not");
  WriteWholeFile(w.outbox + "/g.txt", "beside our call");
  {
    std::unique_ptr<StationClaim> ourCall = w.claims.TryClaim("branch");
    ASSERT_TRUE(ourCall);
    EXPECT_FALSE(w.Call({"f.txt"}));
    ASSERT_TRUE(w.Quiet());
    w.sendingToBranch = true;
    EXPECT_TRUE(w.Call({"g.txt"}));
    ASSERT_TRUE(w.Quiet());
    w.sendingToBranch = false;
  }
  EXPECT_EQ(ReadWholeFile(w.inbox + "/g.txt"), "beside our call");
  EXPECT_FALSE(fs::exists(w.inbox + "/f.txt"));
  EXPECT_EQ(w.journal.Count("station Branch is in a call on another line or host; its call was ended"), 1);
  ASSERT_EQ(w.records.size(), 2u);
  const CallRecord busy = w.records[0];
  EXPECT_EQ(busy.result, "busy");
  EXPECT_EQ(busy.station, "Branch");
  EXPECT_EQ(busy.filesReceived, 0);

  ASSERT_TRUE(w.caller.Dial(w.phone.c_str(), 1, true));
  ASSERT_TRUE(w.caller.Login("branch", "secret"));
  ASSERT_EQ(w.caller.Send((w.outbox + "/f.txt").c_str(), "f.txt").outcome, Sent::Delivered);
  EXPECT_FALSE(w.claims.TryClaim("branch")) << "held by the TCP call";
  EXPECT_TRUE(w.caller.SendNoMoreFiles());
  w.caller.HangUp();
  ASSERT_TRUE(w.Quiet());
  EXPECT_TRUE(w.claims.TryClaim("branch")) << "let go at the call's end";
  const CallRecord done = w.LastRecord();
  EXPECT_EQ(done.line, 0);
  EXPECT_FALSE(done.outgoing);
  EXPECT_EQ(done.result, "done");
  EXPECT_EQ(done.cause, "");
  EXPECT_EQ(done.station, "Branch");
  EXPECT_EQ(done.protocol, "extended");
  EXPECT_TRUE(done.secure);
  EXPECT_EQ(done.filesReceived, 1);
  EXPECT_EQ(done.bytesReceived, int64_t(std::string("held or not").size()));
  EXPECT_GT(done.end.year, 2000);
}

// An answerer at a TCP address that offers no secure call (not our
// listener): the caller ends the call before its password, which never
// goes in the clear.
TEST(TcpCall, TheCallerNeverSendsItsPasswordToAnAnswererWithoutTheSecureCall) {
  std::string why;
  std::unique_ptr<TcpListenSocket> socket = ListenTcp("127.0.0.1", "0", why);
  ASSERT_TRUE(socket) << why;
  StationRecord station{};
  std::strcpy(station.name, "Branch");
  std::strcpy(station.login, "branch");
  std::strcpy(station.password, "secret");
  CallerEvents answererEvents;
  std::thread answer([&] {
    std::unique_ptr<TcpStream> c = socket->Accept(20000);
    ASSERT_TRUE(c);
    ModemLink plain;
    plain.offer.secure = false;
    plain.events = &answererEvents;
    plain.AttachPort(std::move(c));
    int32_t index = -1;
    EXPECT_FALSE(plain.VerifyCaller(&station, 1, index));
  });
  ModemLink caller;
  CheapKeys(caller.offer);
  CallerEvents callerEvents;
  caller.events = &callerEvents;
  ASSERT_TRUE(caller.Dial(("tcp:[::ffff:127.0.0.1]:" + std::to_string(socket->Port())).c_str(), 1, true));
  EXPECT_FALSE(caller.Login("branch", "secret"));
  caller.HangUp();
  answer.join();
  ASSERT_TRUE(callerEvents.refusal);
  EXPECT_EQ(*callerEvents.refusal, Refusal::SecureRequiredHere);
  ASSERT_TRUE(answererEvents.refusal);
  EXPECT_EQ(*answererEvents.refusal, Refusal::PasswordUnanswered);
}

// The connection cut mid-file: the next call goes on from what the inbox
// holds.
TEST(TcpCall, ADroppedConnectionMidFileResumesAtTheNextCall) {
  TcpWorld w;
  const std::string big = EveryByteValue(4'000'000);
  WriteWholeFile(w.outbox + "/big.bin", big);
  ASSERT_TRUE(w.caller.Dial(w.phone.c_str(), 1, true));
  ASSERT_TRUE(w.caller.Login("branch", "secret"));
  auto* line = dynamic_cast<TcpStream*>(w.caller.port.get());
  ASSERT_NE(line, nullptr);
  std::thread cutter([&] {
    WaitFor([&] {
      std::error_code ignored;
      for (const auto& e : fs::recursive_directory_iterator(w.inbox, ignored))
        if (e.is_regular_file(ignored) && e.file_size(ignored) > 500'000) return true;
      return false;
    });
    line->Cut();
  });
  EXPECT_EQ(w.caller.Send((w.outbox + "/big.bin").c_str(), "big.bin").outcome, Sent::BrokeOff);
  cutter.join();
  w.caller.HangUp();
  ASSERT_TRUE(w.Quiet());
  EXPECT_FALSE(fs::exists(w.inbox + "/big.bin"));
  ASSERT_TRUE(w.Call({"big.bin"}));
  EXPECT_GT(w.callerEvents.resumedAt, 0);
  ASSERT_TRUE(w.Quiet());
  EXPECT_EQ(ReadWholeFile(w.inbox + "/big.bin"), big);
}

// A silent connection from `address`, to the listener's port.
int SilentConnection(const char* address, int port) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in from{}, to{};
  from.sin_family = to.sin_family = AF_INET;
  inet_pton(AF_INET, address, &from.sin_addr);
  inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
  to.sin_port = htons(uint16_t(port));
  if (bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0 ||
      connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// Connections that never identify, many from each of a few addresses: the
// listener holds no more than its bounds (threads, descriptors), cuts them
// at the identification's time limit, and a real caller from another
// address gets through meanwhile. Under load the flood may outlast the time
// limit (the backlog's overflow arrives late): a connection that comes once
// an earlier one from its address was cut is rightly served, so each of the
// 60 is counted as refused or cut, and the bounds are watched throughout.
TEST(TcpCall, AFloodOfSilentConnectionsLeavesRoomForARealCall) {
  TcpWorld w;
  WriteWholeFile(w.outbox + "/f.txt", "flood or not");
  const int before = OpenDescriptors();
  // The real call is served beside the flood's 8: one more while it lasts,
  // and its sockets and files (8 at most) are not the flood's.
  std::atomic<bool> watching{true}, calling{false};
  std::atomic<int> overBounds{0}, mostDescriptors{0};
  std::thread watch([&] {
    while (watching) {
      const int allowed = calling ? 9 : 8;
      if (w.listener->Serving() > allowed) ++overBounds;
      mostDescriptors = std::max(mostDescriptors.load(), OpenDescriptors() - (calling ? 8 : 0));
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  std::vector<int> flood;
  for (int i = 0; i < 60; ++i) {
    const std::string from = "127.0.0." + std::to_string(3 + i % 4);
    int fd = SilentConnection(from.c_str(), w.listener->Port());
    EXPECT_GE(fd, 0) << from;
    if (fd >= 0) flood.push_back(fd);
  }
  calling = true;
  EXPECT_TRUE(w.Call({"f.txt"}));
  EXPECT_EQ(ReadWholeFile(w.inbox + "/f.txt"), "flood or not");
  // Its listener side ends a moment after the caller hangs up.
  EXPECT_TRUE(WaitFor([&] {
    std::lock_guard<std::mutex> lock(w.recordsMutex);
    return std::any_of(w.records.begin(), w.records.end(), [](const CallRecord& r) { return r.station == "Branch"; });
  }));
  EXPECT_TRUE(WaitFor([&] { return w.listener->Serving() <= 8; }));
  calling = false;
  const auto refused = [&] { return w.journal.Count("too many from that address"); };
  const auto cut = [&] { return w.journal.Count("a caller broke off before its login (over TCP from 127.0.0."); };
  EXPECT_TRUE(WaitFor([&] { return refused() + cut() == 60; }, 180)) << refused() << " refused, " << cut() << " cut";
  EXPECT_TRUE(w.Quiet()) << "the silent ones are cut at the time limit";
  watching = false;
  watch.join();
  EXPECT_EQ(overBounds, 0) << "more than the flood's 4 addresses times 2 served at once";
  // Ours: the flood's 60, the listener's 8 at most, the watch's listing, little else.
  EXPECT_LE(mostDescriptors, before + 60 + 8 + 4);
  EXPECT_GE(cut(), 8);
  EXPECT_GE(refused(), 1) << "a flood beyond the bounds is refused at once";
  for (int fd : flood) close(fd);
}

// A wrong password again and again from one address: each next caller from
// it waits longer (doubling to the bound), the journal names the address,
// and the right password still gets in and ends the slow-down.
TEST(TcpCall, RepeatedWrongPasswordsFromOneAddressAreSlowedDownAndJournalled) {
  TcpWorld w;
  std::vector<double> seconds;
  for (int i = 0; i < 4; ++i) {
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(w.Call({}, "guess")) << i;
    seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    ASSERT_TRUE(w.Quiet());
  }
  EXPECT_EQ(w.journal.Count("over TCP from 127.0.0.1:"), 4 + 3);  // each refusal, and the waits before calls 2 to 4
  EXPECT_EQ(w.journal.Count("identifications from that address failed before"), 3);
  EXPECT_EQ(w.records.size(), 4u);
  EXPECT_EQ(w.LastRecord().result, "refused");
  EXPECT_EQ(w.LastRecord().station, "Branch");
  EXPECT_NE(w.LastRecord().cause, "");
  EXPECT_GE(seconds[1], 0.2);
  EXPECT_GE(seconds[2], 0.4);
  EXPECT_GE(seconds[3], 0.8);
  EXPECT_TRUE(w.Call({}));  // pairs, and ends the slow-down
  ASSERT_TRUE(w.Quiet());
  const auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(w.Call({}));
  EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 0.8);
}

}  // namespace
