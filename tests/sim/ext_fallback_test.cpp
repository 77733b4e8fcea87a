// Both stations offer the extended transfer, but the line damages the
// answerer's last confirmation: the answerer has agreed, the caller stayed
// basic. The answerer must hear the caller's basic frames and receive in
// the basic protocol, so the call delivers what the caller sends.
#include <gtest/gtest.h>

#include "sim_call.h"
#include "link/ext/ext_frames.h"
#include "link/ext/ext_negotiation.h"

using namespace brenko;

namespace {

using namespace sim;

// One bit in the nonces of the block the login-accepted frame carries: the
// frame stays a good login-accepted for the basic protocol.
FaultPolicy DamageFinalConfirmation() {
  return Nth(1, IsFrame(FRAME_LOGIN_ACCEPTED), 0, Damage(9 + kNegotiationAt + 12, 0x01));
}

TEST(ExtFallback, AnswererThatAgreedReceivesTheBasicTransferOfACallerThatDidNot) {
  struct Case {
    const char* what;
    std::vector<size_t> sizes;  // the caller's outbox
  } cases[] = {
      {"two files", {70'000, 1}},
      {"no file: the end frame comes first", {}},
  };
  for (const auto& c : cases) {
    Dirs dirs("ext-fallback");
    std::map<std::string, Bytes> sent;
    for (size_t i = 0; i < c.sizes.size(); ++i) {
      std::string name = "f" + std::to_string(i) + ".dat";
      sent[name] = Pattern(c.sizes[i], uint32_t(i + 7));
      WriteAll(dirs.outbox / name, sent[name]);
    }
    Call call;
    call.callerExtended = call.answererExtended = true;
    call.faults = DamageFinalConfirmation();
    CallResult r = RunCall(dirs, call);

    ASSERT_TRUE(r.loggedIn && r.verified) << c.what;
    EXPECT_TRUE(r.received) << c.what;  // the basic end frame ended the call
    EXPECT_EQ(r.delivered.size(), sent.size()) << c.what;
    EXPECT_TRUE(r.failed.empty()) << c.what;
    EXPECT_EQ(dirs.InboxFiles().size(), sent.size()) << c.what;
    for (const auto& [name, content] : sent) EXPECT_EQ(ReadAll(dirs.inbox / name), content) << c.what << " " << name;

    // The caller never left the basic protocol; the answerer agreed, then
    // went back to it.
    EXPECT_EQ(CountLines(r.callerLog, "Протокол: базовый"), 1) << c.what;
    EXPECT_EQ(CountLines(r.callerLog, "Протокол: расширенный"), 0) << c.what;
    auto extended = std::find(r.answererLog.begin(), r.answererLog.end(), "Протокол: расширенный");
    ASSERT_NE(extended, r.answererLog.end()) << c.what;
    EXPECT_NE(std::find(extended, r.answererLog.end(), "Протокол: базовый"), r.answererLog.end()) << c.what;
    EXPECT_EQ(CountLines(r.answererLog, "Файл успешно принят"), int(sent.size())) << c.what;
    // Every frame from the caller after the identification is a basic one,
    // and the answerer wrote no extended frame in answer to them.
    EXPECT_EQ(CountFrames(r.fromCaller, FRAME_FILE_HEADER), int(sent.size())) << c.what;
    EXPECT_EQ(CountFrames(r.fromCaller, FRAME_NO_MORE), 1) << c.what;
    for (const auto& u : r.fromAnswerer)
      EXPECT_FALSE(u.bytes.size() >= 2 && u.bytes[0] == kExtSync0 && u.bytes[1] == kExtSync1)
          << c.what << ": an extended frame from the answerer, unit " << u.index;
  }
}

}  // namespace
