// Pairing between two stations of ours, in virtual time: after the first
// secure call both hold a random pair key and no longer answer under the
// password-derived key, so an impostor who knows the login gets nothing to
// test a password against; the key rolls over at every call, and a call cut
// anywhere leaves both able to make the next one.
#include <gtest/gtest.h>

#include <random>

#include <zlib.h>

#include "config/pair_key_file.h"
#include "link/basic/frame_checks.h"
#include "sim_call.h"

namespace {

using namespace sim;

// Where the answerer's acceptance carries its choice of key: the frame's
// payload starts at 9, the agreement block at 176 of it, the mark at 28.
constexpr size_t kChoiceMarkAt = 9 + 176 + 28;

struct Pair {
  explicit Pair(const std::string& tag) : dirs(tag), a(dirs.root / "a"), b(dirs.root / "b") {
    fs::create_directories(a);
    fs::create_directories(b);
  }
  // A call from `from` to `to` with one file; `password` is the caller's.
  CallResult Run(const fs::path& from, const fs::path& to, uint64_t seed, const char* password = "secret",
                 FaultPolicy faults = {}) {
    WriteAll(dirs.outbox / "f.txt", Pattern(700, uint32_t(seed)));
    Call c;
    c.seed = seed;
    c.callerExtended = c.answererExtended = true;
    c.password = password;
    c.callerDir = from.string();
    c.answererDir = to.string();
    c.faults = std::move(faults);
    return RunCall(dirs, c);
  }
  Dirs dirs;
  fs::path a, b;
};

// The answer's choice for the password-derived key at this program's cost.
constexpr int kPasswordChoice = 4;

// The answerer's choice in its acceptance: kPasswordChoice, or 1 for a pair
// key; -1 when it sent no acceptance with a pairing mark.

int AnswerersChoice(const CallResult& r) {
  for (const auto& u : r.fromAnswerer)
    if (u.bytes.size() == FRAME_SIZE && u.bytes[1] == FRAME_OK && u.bytes[kChoiceMarkAt] == 1)
      return u.bytes[kChoiceMarkAt + 1];
  return -1;
}

bool AnsweredOk(const CallResult& r) {
  for (const auto& u : r.fromAnswerer)
    if (u.bytes.size() == FRAME_SIZE && u.bytes[1] == FRAME_OK) return true;
  return false;
}

PairKeyEntry Held(const fs::path& dir) {
  PairKeyTable t;
  std::string why;
  EXPECT_TRUE(LoadPairKeys(dir.string().c_str(), nullptr, t, why)) << why;
  return t["branch"];
}

TEST(Pairing, TheFirstCallPairsAndLaterOnesRollTheKeyOver) {
  Pair p("pair-first");
  CallResult first = p.Run(p.a, p.b, 1);
  ASSERT_EQ(first.delivered.size(), 1u);
  EXPECT_EQ(AnswerersChoice(first), kPasswordChoice) << "the first call is keyed by the password";
  const PairKeyEntry a1 = Held(p.a), b1 = Held(p.b);
  EXPECT_TRUE(a1.Paired());
  ASSERT_EQ(a1.keys.size(), 1u);
  EXPECT_EQ(a1.keys, b1.keys);

  // Either way round, under the pair key: a wrong password changes nothing.
  CallResult back = p.Run(p.b, p.a, 2, "not the password");
  ASSERT_EQ(back.delivered.size(), 1u);
  EXPECT_EQ(AnswerersChoice(back), 1);
  const PairKeyEntry a2 = Held(p.a);
  ASSERT_EQ(a2.keys.size(), 1u);
  EXPECT_NE(a2.keys, a1.keys) << "every call agrees a new key";
  EXPECT_EQ(a2.keys, Held(p.b).keys);
}

// The impostor runs our own caller with the right password but without the
// pair key: what it verifies the answerer's reply with is exactly an
// attacker's offline test of its best guess.
TEST(Pairing, AnImpostorGetsNoReplyToTestThePasswordAgainst) {
  Pair p("pair-impostor");
  ASSERT_EQ(p.Run(p.a, p.b, 3).delivered.size(), 1u);
  const fs::path impostor = p.dirs.root / "impostor", fresh = p.dirs.root / "fresh";
  fs::create_directories(impostor);
  fs::create_directories(fresh);

  CallResult paired = p.Run(impostor, p.b, 4, "secret");
  EXPECT_FALSE(paired.loggedIn);
  EXPECT_FALSE(AnsweredOk(paired)) << "no second message went";
  EXPECT_EQ(CountLines(paired.answererLog, "Станция в паре предложила только ключ от пароля, вызов отклонен"), 1);
  EXPECT_TRUE(paired.delivered.empty());

  // The same call to a station not yet paired: its reply verifies under the
  // password-derived key (what pairing takes away).
  CallResult unpaired = p.Run(impostor, fresh, 5, "secret");
  EXPECT_TRUE(unpaired.loggedIn);
  EXPECT_EQ(AnswerersChoice(unpaired), kPasswordChoice);
}

// An impostor on the line (or a caller that says it is an older program)
// asks an unpaired station for the password-derived key at the older, cheaper
// cost: the offer's bit 1 cleared, its block's CRC and the frame's checks made
// right again. Granting it would hand every impostor the cheaper test.
TEST(Pairing, TheOlderCheaperPasswordKeyIsNotGranted) {
  Pair p("pair-older-cost");
  constexpr size_t kBlockAt = 9 + 176, kBlockCrcAt = kBlockAt + 44;
  auto asksOlderCost = [](const LineUnit& u, std::mt19937_64&) {
    if (u.direction != 0 || u.bytes.size() != FRAME_SIZE || u.bytes[1] != FRAME_PASSWORD ||
        u.bytes[kBlockAt + 4] != 5)
      return LineFault{};
    LinkFrame f;
    std::memcpy(&f, u.bytes.data(), FRAME_SIZE);
    uint8_t* b = f.Bytes();
    b[kChoiceMarkAt + 1] &= uint8_t(~2);
    WriteLe32(b + kBlockCrcAt, uint32_t(crc32(crc32(0, Z_NULL, 0), b + kBlockAt, 44)));
    SealLinkFrame(f);
    LineFault fault{LineFault::Replace};
    fault.replacement.assign(f.Bytes(), f.Bytes() + FRAME_SIZE);
    return fault;
  };
  CallResult r = p.Run(p.a, p.b, 20, "secret", asksOlderCost);
  EXPECT_FALSE(r.loggedIn);
  EXPECT_FALSE(AnsweredOk(r)) << "no second message went";
  EXPECT_EQ(AnswerersChoice(r), -1);
  EXPECT_EQ(CountLines(r.answererLog,
                       "Станция выводит ключ из пароля по-старому (старая версия программы?), вызов отклонен"),
            1);
  EXPECT_TRUE(r.delivered.empty());
  EXPECT_FALSE(Held(p.b).Paired());

  // The same call untouched goes through, at this program's cost.
  CallResult clean = p.Run(p.a, p.b, 21);
  ASSERT_EQ(clean.delivered.size(), 1u);
  EXPECT_EQ(AnswerersChoice(clean), kPasswordChoice);
}

// Calls cut at random points of the identification and the first frames
// (where the new key is agreed and settled), in both directions; after each,
// a clean call with the wrong password: it succeeds only under a pair key.
TEST(Pairing, ACutRolloverNeverLeavesTheStationsWithoutAKey) {
  Pair p("pair-cuts");
  ASSERT_EQ(p.Run(p.a, p.b, 6).delivered.size(), 1u);
  std::mt19937_64 rng(2027);
  int cutsBefore = 0, cutsAfter = 0;
  for (int round = 0; round < 40; ++round) {
    const int direction = int(rng() % 2), at = 1 + int(rng() % 5);
    const bool aCalls = rng() % 2;
    FaultPolicy cut = [direction, at](const LineUnit& u, std::mt19937_64&) {
      return u.direction == direction && u.index == at ? LineFault{LineFault::Cut} : LineFault{};
    };
    CallResult broken = aCalls ? p.Run(p.a, p.b, 100 + round, "secret", cut)
                               : p.Run(p.b, p.a, 100 + round, "secret", cut);
    (broken.loggedIn ? cutsAfter : cutsBefore)++;
    const bool aCallsNext = rng() % 2;
    CallResult next = aCallsNext ? p.Run(p.a, p.b, 200 + round, "wrong") : p.Run(p.b, p.a, 200 + round, "wrong");
    ASSERT_EQ(next.delivered.size(), 1u) << "round " << round << ": cut unit " << at << " of direction "
                                         << direction;
    EXPECT_EQ(AnswerersChoice(next), 1) << "round " << round;
    EXPECT_FALSE(Held(p.a).password);
    EXPECT_FALSE(Held(p.b).password);
  }
  // The campaign cut both inside the handshake and after it.
  EXPECT_GT(cutsBefore, 3);
  EXPECT_GT(cutsAfter, 3);
}

TEST(Pairing, AStationRestoredFromAnOldBackupIsRefusedAndSaysWhy) {
  Pair p("pair-backup");
  ASSERT_EQ(p.Run(p.a, p.b, 7).delivered.size(), 1u);
  const std::string backup = ReadWholeFile(p.a / kPairKeysFileName);
  ASSERT_EQ(p.Run(p.a, p.b, 8).delivered.size(), 1u);
  ASSERT_EQ(p.Run(p.b, p.a, 9).delivered.size(), 1u);
  WriteWholeFile(p.a / kPairKeysFileName, backup);

  const char* refused = "Ключ пары станции неизвестен (сброс пары или старая копия?), вызов отклонен";
  for (bool aCalls : {true, false}) {
    CallResult r = aCalls ? p.Run(p.a, p.b, 10) : p.Run(p.b, p.a, 11);
    EXPECT_FALSE(r.loggedIn) << aCalls;
    EXPECT_TRUE(r.delivered.empty()) << aCalls;
    EXPECT_EQ(CountLines(r.answererLog, refused), 1) << aCalls;
    EXPECT_EQ(CountLines(r.callerLog, refused), 1) << aCalls << ": told by the answerer, not timed out";
  }
}

// What pairing=reset does to pairs.key, on one side and then on both.
TEST(Pairing, AResetOnOneSideIsRefusedUntilBothAreResetThenTheyPairAgain) {
  Pair p("pair-reset");
  ASSERT_EQ(p.Run(p.a, p.b, 12).delivered.size(), 1u);
  auto reset = [](const fs::path& dir) {
    std::string why;
    auto forget = [](PairKeyTable& t) { return t.erase("branch") > 0; };
    ASSERT_TRUE(UpdatePairKeys(dir.string().c_str(), nullptr, forget, why, 1000)) << why;
  };
  reset(p.a);
  CallResult half = p.Run(p.a, p.b, 13);
  EXPECT_TRUE(half.delivered.empty());
  EXPECT_EQ(CountLines(half.answererLog, "Станция в паре предложила только ключ от пароля, вызов отклонен"), 1);
  EXPECT_EQ(CountLines(half.callerLog, "Станция в паре предложила только ключ от пароля, вызов отклонен"), 1);

  reset(p.b);
  CallResult again = p.Run(p.a, p.b, 14);
  ASSERT_EQ(again.delivered.size(), 1u);
  EXPECT_EQ(AnswerersChoice(again), kPasswordChoice);
  EXPECT_TRUE(Held(p.a).Paired());
  EXPECT_EQ(Held(p.a).keys, Held(p.b).keys);
}

}  // namespace
