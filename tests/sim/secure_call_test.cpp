// Secure calls between two stations of ours, in virtual time: the wrong
// password fails on both sides at once, and frames changed, replayed or
// forged by someone on the line are never stored: the file still arrives
// whole.
#include <gtest/gtest.h>

#include <zlib.h>

#include "config/station_options.h"
#include "link/ext/ext_frames.h"
#include "platform/le_bytes.h"
#include "sim_call.h"

namespace {

using namespace sim;

Call SecureCall(uint64_t seed) {
  Call c;
  c.seed = seed;
  c.callerExtended = c.answererExtended = true;
  return c;
}

bool IsExtData(const LineUnit& u) {
  return u.direction == 0 && u.bytes.size() > kExtOverhead && u.bytes[0] == kExtSync0 &&
         u.bytes[1] == kExtSync1 && u.bytes[2] == uint8_t(ExtType::Data);
}

// The unit with its body CRC made right again after a change, so that only
// the seal can tell.
Bytes WithCrc(Bytes b) {
  const size_t n = b.size() - 4;
  uint32_t h = uint32_t(crc32(crc32(0, Z_NULL, 0), b.data(), 10));
  b[10] = uint8_t(h);
  b[11] = uint8_t(h >> 8);
  WriteLe32(&b[n], uint32_t(crc32(crc32(0, Z_NULL, 0), b.data(), uInt(n))));
  return b;
}

TEST(SecureCall, FilesGoSealedAndThePasswordNeverCrossesTheLine) {
  Dirs dirs("secure");
  Bytes content = Pattern(30000, 3);
  WriteAll(dirs.outbox / "report.bin", content);
  CallResult r = RunCall(dirs, SecureCall(1));
  ASSERT_EQ(r.delivered, (std::vector<std::string>{"report.bin"}));
  EXPECT_EQ(ReadAll(dirs.inbox / "report.bin"), content);
  EXPECT_EQ(CountLines(r.callerLog, "Вызов защищен"), 1);
  EXPECT_EQ(CountLines(r.answererLog, "Вызов защищен"), 1);
  std::string line;
  for (const auto& u : r.fromCaller) line.append(u.bytes.begin(), u.bytes.end());
  EXPECT_EQ(line.find("secret"), std::string::npos);
  EXPECT_EQ(line.find(std::string(content.begin() + 1000, content.begin() + 1032)), std::string::npos);
}

TEST(SecureCall, AWrongPasswordFailsOnBothSidesAtOnce) {
  Dirs dirs("secure-wrong");
  WriteAll(dirs.outbox / "a.txt", Pattern(100));
  Call c = SecureCall(2);
  c.password = "not the one";
  CallResult r = RunCall(dirs, c);
  EXPECT_FALSE(r.loggedIn);
  EXPECT_TRUE(r.delivered.empty());
  EXPECT_EQ(CountLines(r.callerLog, "Неправильный пароль"), 1);
  EXPECT_EQ(CountLines(r.answererLog, "Неверный пароль"), 1);
  EXPECT_TRUE(dirs.InboxFiles().empty());
  // Told, not waited out.
  EXPECT_LT(r.endedMs, 30'000u);
}

TEST(SecureCall, ChangedReplayedAndForgedFramesAreNeverStored) {
  struct Case {
    const char* what;
    std::function<Bytes(const LineUnit&, const std::vector<Bytes>& earlier)> attack;
  } cases[] = {
      {"a byte of the sealed data changed",
       [](const LineUnit& u, const auto&) {
         Bytes b = u.bytes;
         b[kExtHeaderSize + 5] ^= 0x01;
         return WithCrc(b);
       }},
      {"the frame number changed",
       [](const LineUnit& u, const auto&) {
         Bytes b = u.bytes;
         b[6] ^= 0x01;
         return WithCrc(b);
       }},
      {"an earlier frame replayed in its place",
       [](const LineUnit& u, const auto& earlier) { return earlier.empty() ? u.bytes : earlier.front(); }},
      {"a forged frame with a right CRC",
       [](const LineUnit& u, const auto&) {
         Bytes b = u.bytes;
         for (size_t i = kExtHeaderSize; i + 4 < b.size(); ++i) b[i] = uint8_t(i);
         return WithCrc(b);
       }},
  };
  for (const auto& c : cases) {
    Dirs dirs("secure-attack");
    Bytes content = Pattern(40000, 9);
    WriteAll(dirs.outbox / "x.bin", content);
    Call call = SecureCall(3);
    auto earlier = std::make_shared<std::vector<Bytes>>();
    auto attacked = std::make_shared<int>(0);
    call.faults = [&c, earlier, attacked](const LineUnit& u, std::mt19937_64&) {
      if (!IsExtData(u)) return LineFault{};
      // Every fifth data frame is attacked.
      LineFault f;
      if (!earlier->empty() && earlier->size() % 5 == 0) {
        f.kind = LineFault::Replace;
        f.replacement = c.attack(u, *earlier);
        ++*attacked;
      }
      earlier->push_back(u.bytes);
      return f;
    };
    CallResult r = RunCall(dirs, call);
    EXPECT_GT(*attacked, 3) << c.what;
    EXPECT_EQ(r.delivered, (std::vector<std::string>{"x.bin"})) << c.what;
    EXPECT_EQ(ReadAll(dirs.inbox / "x.bin"), content) << c.what;
    EXPECT_GT(r.callerLost, 0) << c.what << ": the attacked frames went again";
  }
}

// Once a secure call has completed, neither side takes a plain call under
// that login again; `secure=required` refuses one from the start; an old
// station is refused too, and the password never goes to it.
TEST(SecureCall, PlainCallsAreRefusedWhereASecureOneIsDue) {
  Dirs dirs("secure-downgrade");
  const fs::path callerDir = dirs.root / "caller", answererDir = dirs.root / "answerer";
  fs::create_directories(callerDir);
  fs::create_directories(answererDir);
  struct Heard : LinkEvents {
    std::vector<Refusal> refusals;
    void IdentificationFailed(Refusal why, const std::string&) override { refusals.push_back(why); }
  } callerHeard, answererHeard;
  auto call = [&](bool callerExtended, bool callerSecure) {
    WriteAll(dirs.outbox / "f.txt", Pattern(500));
    callerHeard.refusals.clear();
    answererHeard.refusals.clear();
    Call c = SecureCall(4);
    c.callerProgress = &callerHeard;
    c.answererProgress = &answererHeard;
    c.callerExtended = callerExtended;
    c.secure = true;
    c.callerDir = callerDir.string();
    c.answererDir = answererDir.string();
    CallResult r;
    if (callerSecure) return RunCall(dirs, c);
    // The caller alone keeps out of the secure call.
    c.secure = false;
    return RunCall(dirs, c);
  };
  auto options = [](const fs::path& dir) {
    StationOptionsTable t;
    EXPECT_TRUE(LoadStationOptions(dir.string().c_str(), t));
    return t.For("branch");
  };

  CallResult first = call(true, true);
  ASSERT_EQ(first.delivered.size(), 1u);
  EXPECT_TRUE(options(callerDir).secured);
  EXPECT_TRUE(options(answererDir).secured);

  CallResult plain = call(true, false);
  EXPECT_TRUE(plain.delivered.empty());
  EXPECT_EQ(CountLines(plain.answererLog, "Незащищенный вызов отклонен"), 1);
  // Both sides learn why: the caller of this program is told at once.
  EXPECT_EQ(callerHeard.refusals, std::vector<Refusal>{Refusal::SecureRequiredThere});
  EXPECT_EQ(answererHeard.refusals, std::vector<Refusal>{Refusal::SecureRequiredHere});

  CallResult old = call(false, false);
  EXPECT_TRUE(old.delivered.empty());
  EXPECT_EQ(CountLines(old.answererLog, "Незащищенный вызов отклонен"), 1);
  // An old caller is told nothing: it hears silence, as for an unknown login.
  EXPECT_EQ(callerHeard.refusals, std::vector<Refusal>{Refusal::LoginUnanswered});
  EXPECT_EQ(answererHeard.refusals, std::vector<Refusal>{Refusal::SecureRequiredHere});
  std::string line;
  for (const auto& u : old.fromCaller) line.append(u.bytes.begin(), u.bytes.end());
  EXPECT_NE(line.find("branch"), std::string::npos) << "the login goes as always";

  // The caller remembers too: to an answerer that cannot, it sends no
  // password at all.
  fs::remove(answererDir / kStationOptionsFileName);
  Call c = SecureCall(5);
  WriteAll(dirs.outbox / "f.txt", Pattern(500));
  c.answererExtended = false;
  c.callerDir = callerDir.string();
  CallResult toOld = RunCall(dirs, c);
  EXPECT_FALSE(toOld.loggedIn);
  EXPECT_EQ(CountLines(toOld.callerLog, "Незащищенный вызов отклонен"), 1);
  line.clear();
  for (const auto& u : toOld.fromCaller) line.append(u.bytes.begin(), u.bytes.end());
  EXPECT_EQ(line.find("secret"), std::string::npos);
}

}  // namespace
