// A secure call's identification that the line damages is a failed call,
// tried again later; only the answerer's own word (another password, a key
// it does not hold, no secure call) is a refusal, which stops the calls to
// it for the day. Two paired stations: the caller holds the answerer to the
// secure call, and still never makes a call that is not secure.
#include <gtest/gtest.h>

#include "link/ext/ext_negotiation.h"
#include "sim_call.h"

namespace {

using namespace sim;

struct HeardRefusals : LinkEvents {
  std::vector<Refusal> refusals;
  void IdentificationFailed(Refusal why, const std::string&) override { refusals.push_back(why); }
};

// Frame offsets: the payload starts at 9, the agreement block at 176 of it.
constexpr int kBlockAt = 9 + kNegotiationAt;
constexpr int kMarkAt = kBlockAt + 28;

struct Stations {
  explicit Stations(const std::string& tag) : dirs(tag), a(dirs.root / "a"), b(dirs.root / "b") {
    fs::create_directories(a);
    fs::create_directories(b);
  }
  CallResult Run(uint64_t seed, FaultPolicy faults, LinkEvents* heard, const char* password = "secret") {
    WriteAll(dirs.outbox / "f.txt", Pattern(500, uint32_t(seed)));
    Call c;
    c.seed = seed;
    c.callerExtended = c.answererExtended = true;
    c.callerDir = a.string();
    c.answererDir = b.string();
    c.password = password;
    c.faults = std::move(faults);
    c.callerProgress = heard;
    return RunCall(dirs, c);
  }
  Dirs dirs;
  fs::path a, b;
};

TEST(SpoiledHandshake, DamageIsAFailedCallAndARefusalStaysARefusal) {
  struct Case {
    const char* what;
    int direction;
    uint8_t kind;
    int position;
    Refusal heard;
  } cases[] = {
      {"the hello reply's agreement", 1, FRAME_HELLO_REPLY, kBlockAt + 10, Refusal::HandshakeSpoiled},
      {"the login acceptance's confirmation", 1, FRAME_LOGIN_ACCEPTED, kBlockAt + 12, Refusal::HandshakeSpoiled},
      {"message 2", 1, FRAME_OK, 9 + 40, Refusal::HandshakeSpoiled},
      {"the answer's mark", 1, FRAME_OK, kMarkAt + 1, Refusal::HandshakeSpoiled},
      {"the answer's kind", 1, FRAME_OK, 1, Refusal::HandshakeSpoiled},
      // The answerer finds these itself and does not answer.
      {"the caller's confirmation", 0, FRAME_LOGIN, kBlockAt + 12, Refusal::LoginUnanswered},
      {"message 1", 0, FRAME_PASSWORD, 9 + 10, Refusal::PasswordUnanswered},
  };
  uint64_t seed = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Stations s("spoiled");
    HeardRefusals first;
    ASSERT_EQ(s.Run(seed++, {}, &first).delivered.size(), 1u) << "the first call pairs the two";
    HeardRefusals spoiled;
    const CallResult r = s.Run(seed++, Nth(c.direction, IsFrame(c.kind), 0, Damage(c.position)), &spoiled);
    EXPECT_FALSE(r.loggedIn);
    EXPECT_TRUE(r.delivered.empty());
    EXPECT_EQ(spoiled.refusals, std::vector<Refusal>{c.heard});
    EXPECT_EQ(CountLines(r.callerLog, "Идентификация искажена на линии, вызов будет повторен"),
              c.heard == Refusal::HandshakeSpoiled ? 1 : 0);
    // Nothing went in clear: no plain password frame, no extended frame unsealed.
    for (const LineUnit& u : r.fromCaller)
      EXPECT_EQ(std::string(u.bytes.begin(), u.bytes.end()).find("secret"), std::string::npos);
    // The pairing is whole: the next call goes under it.
    HeardRefusals next;
    const CallResult again = s.Run(seed++, {}, &next);
    EXPECT_EQ(again.delivered.size(), 1u);
    EXPECT_TRUE(next.refusals.empty());
  }
}

// The same frames undamaged, but saying no: these stay refusals.
TEST(SpoiledHandshake, ARealRefusalIsNotTakenForDamage) {
  {
    // Unpaired, the caller's password is not the answerer's: message 2,
    // intact, does not open.
    Stations s("refused-password");
    HeardRefusals heard;
    EXPECT_FALSE(s.Run(1, {}, &heard, "not the one").loggedIn);
    EXPECT_EQ(heard.refusals, std::vector<Refusal>{Refusal::PasswordRefused});
  }
  {
    // Paired, and the answerer's pairing is gone: it has no key of ours.
    Stations s("refused-key");
    HeardRefusals first;
    ASSERT_EQ(s.Run(1, {}, &first).delivered.size(), 1u);
    fs::remove(s.b / "pairs.key");
    HeardRefusals heard;
    EXPECT_FALSE(s.Run(2, {}, &heard).loggedIn);
    EXPECT_EQ(heard.refusals, std::vector<Refusal>{Refusal::PairKeyUnknown});
  }
}

}  // namespace
