// Records after the handshake: what opens, what is refused and why, and how
// each side of a call with the wrong password learns it.
#include <gtest/gtest.h>

#include <cstring>

#include "link/password_key.h"
#include "link/secure_record.h"

using namespace brenko;

namespace {

const NoiseBytes kPrologue = {'n', 'e', 'g', 'o', 't', 'i', 'a', 't', 'e', 'd'};
const NoiseBytes kHeader = {0x02, 0x10, 0x00, 0x05};

NoiseKeys KeysFor(const char* password, const char* login) {
  NoiseKeys keys;
  keys.psk = NoiseKey{};
  EXPECT_TRUE(DerivePasswordKey(password, std::strlen(password), login, std::strlen(login), *keys.psk));
  return keys;
}

struct Call {
  NoiseTransport caller, answerer;
};

// A complete handshake between two sides with the same key.
Call Handshake(const NoiseKeys& keys) {
  NoiseHandshake initiator(kSecureCallProtocol, true, kPrologue, keys);
  NoiseHandshake responder(kSecureCallProtocol, false, kPrologue, keys);
  NoiseBytes m1, m2, payload;
  Call call;
  EXPECT_TRUE(initiator.WriteMessage({}, m1) && responder.ReadMessage(m1, payload) &&
              responder.WriteMessage({}, m2) && initiator.ReadMessage(m2, payload));
  EXPECT_TRUE(initiator.Split(call.caller) && responder.Split(call.answerer));
  return call;
}

NoiseKeys FixedKey(uint8_t fill) {
  NoiseKeys keys;
  keys.psk = NoiseKey{};
  keys.psk->fill(fill);
  return keys;
}

}  // namespace

TEST(SecureRecord, RecordsRoundTripBothWaysInOrder) {
  Call call = Handshake(FixedKey(1));
  RecordSealer callerOut(call.caller.send), answererOut(call.answerer.send);
  RecordOpener callerIn(call.caller.receive), answererIn(call.answerer.receive);
  for (uint64_t i = 0; i < 3; ++i) {
    NoiseBytes data(size_t(i * 100), uint8_t(i)), record, opened;
    ASSERT_TRUE(callerOut.Seal(kHeader, data, record));
    EXPECT_EQ(record.size(), data.size() + kRecordOverhead);
    EXPECT_EQ(answererIn.Open(i, kHeader, record, opened), RecordVerdict::Opened);
    EXPECT_EQ(opened, data);
    ASSERT_TRUE(answererOut.Seal(kHeader, data, record));
    EXPECT_EQ(callerIn.Open(i, kHeader, record, opened), RecordVerdict::Opened);
    EXPECT_EQ(opened, data);
  }
  EXPECT_EQ(answererIn.expected(), 3u);
}

TEST(SecureRecord, ChangedCutOrMisplacedRecordsAreForgedAndLeaveTheCountAlone) {
  Call call = Handshake(FixedKey(1));
  RecordSealer out(call.caller.send);
  const NoiseBytes data = {'b', 'l', 'o', 'c', 'k', ' ', '1'};
  NoiseBytes record0, record1;
  ASSERT_TRUE(out.Seal(kHeader, data, record0));
  ASSERT_TRUE(out.Seal(kHeader, data, record1));

  struct Case {
    const char* what;
    NoiseBytes header, record;
  } cases[] = {
      {"a changed data byte", kHeader, record0},
      {"a changed tag byte", kHeader, record0},
      {"a changed header", {0x02, 0x10, 0x00, 0x06}, record0},
      {"no header", {}, record0},
      {"cut by one byte", kHeader, NoiseBytes(record0.begin(), record0.end() - 1)},
      {"only a tag's length", kHeader, NoiseBytes(record0.end() - 16, record0.end())},
      {"shorter than a tag", kHeader, NoiseBytes(record0.begin(), record0.begin() + 15)},
      {"the next record under this number", kHeader, record1},
      {"the reverse direction's key", kHeader, {}},
  };
  cases[0].record[0] ^= 0x80;
  cases[1].record.back() ^= 0x01;
  RecordSealer wrongWay(call.caller.receive);
  ASSERT_TRUE(wrongWay.Seal(kHeader, data, cases[8].record));

  RecordOpener in(call.answerer.receive);
  for (const Case& c : cases) {
    NoiseBytes opened = {'x'};
    EXPECT_EQ(in.Open(0, c.header, c.record, opened), RecordVerdict::Forged) << c.what;
    EXPECT_TRUE(opened.empty()) << c.what;
    EXPECT_EQ(in.expected(), 0u) << c.what;
  }
  NoiseBytes opened;
  EXPECT_EQ(in.Open(0, kHeader, record0, opened), RecordVerdict::Opened) << "the true record still opens";
}

TEST(SecureRecord, ReplayedAndReorderedRecordsAreRefusedByTheWindowsRule) {
  Call call = Handshake(FixedKey(1));
  RecordSealer out(call.caller.send);
  std::vector<NoiseBytes> records(8);
  for (size_t i = 0; i < records.size(); ++i) ASSERT_TRUE(out.Seal(kHeader, {uint8_t('0' + i)}, records[i]));

  struct Step {
    uint64_t claimed;  // the number the frame says it carries
    size_t record;     // which record arrives
    RecordVerdict verdict;
    uint64_t expectedAfter;
  };
  struct Case {
    const char* what;
    uint64_t window;
    std::vector<Step> steps;
  } cases[] = {
      {"in order only",
       1,
       {{1, 1, RecordVerdict::Ahead, 0},  // record 1 before record 0
        {0, 0, RecordVerdict::Opened, 1},
        {0, 0, RecordVerdict::Replayed, 1},
        {2, 2, RecordVerdict::Ahead, 1},  // record 1 skipped
        {1, 0, RecordVerdict::Forged, 1},  // record 0 claimed as 1
        {1, 1, RecordVerdict::Opened, 2},
        {2, 2, RecordVerdict::Opened, 3}}},
      {"a window of four",
       4,
       {{2, 2, RecordVerdict::Opened, 0},
        {3, 3, RecordVerdict::Opened, 0},
        {4, 4, RecordVerdict::Ahead, 0},  // past 0..3
        {2, 2, RecordVerdict::Replayed, 0},  // inside the window, opened already
        {1, 2, RecordVerdict::Forged, 0},
        {0, 0, RecordVerdict::Opened, 1},
        {1, 1, RecordVerdict::Opened, 4},  // the edge moves past 2 and 3
        {3, 3, RecordVerdict::Replayed, 4},
        {7, 7, RecordVerdict::Opened, 4},
        {4, 4, RecordVerdict::Opened, 5}}},
  };
  for (const Case& c : cases) {
    RecordOpener in(call.answerer.receive, c.window);
    for (size_t i = 0; i < c.steps.size(); ++i) {
      const Step& step = c.steps[i];
      NoiseBytes opened;
      EXPECT_EQ(in.Open(step.claimed, kHeader, records[step.record], opened), step.verdict) << c.what << ", step " << i;
      if (step.verdict == RecordVerdict::Opened) {
        EXPECT_EQ(opened, NoiseBytes{uint8_t('0' + step.record)});
      }
      EXPECT_EQ(in.expected(), step.expectedAfter) << c.what << ", step " << i;
    }
  }
}

TEST(SecureRecord, SkippingForwardRefusesWhatIsBelowForGood) {
  Call call = Handshake(FixedKey(1));
  RecordSealer out(call.answerer.send);
  NoiseBytes r0, r1, r2, r3, opened;
  ASSERT_TRUE(out.Seal(kHeader, {'0'}, r0) && out.Seal(kHeader, {'1'}, r1) && out.Seal(kHeader, {'2'}, r2) &&
              out.Seal(kHeader, {'3'}, r3));
  RecordOpener acks(call.caller.receive, 8);
  EXPECT_EQ(acks.Open(2, kHeader, r2, opened), RecordVerdict::Opened);
  acks.SkipTo(3);  // 0 and 1 are lost: the newer one said all they would
  EXPECT_EQ(acks.expected(), 3u);
  EXPECT_EQ(acks.Open(1, kHeader, r1, opened), RecordVerdict::Replayed);
  EXPECT_EQ(acks.Open(3, kHeader, r3, opened), RecordVerdict::Opened);
  acks.SkipTo(2);  // never backwards
  EXPECT_EQ(acks.expected(), 4u);
}

// With NNpsk2 the password's key enters at the answerer's message (the
// second and last): the caller learns of a wrong password at once, when that
// message's payload fails to decrypt. The answerer has nothing to check
// until the caller's first record, which never opens: it learns there.
TEST(SecureRecord, WrongPasswordFailsTheCallerAtMessageTwoAndTheAnswererAtTheFirstRecord) {
  NoiseKeys callerKeys = KeysFor("right password", "branch07");
  NoiseKeys answererKeys = KeysFor("wrong password", "branch07");
  ASSERT_NE(*callerKeys.psk, *answererKeys.psk);

  NoiseHandshake caller(kSecureCallProtocol, true, kPrologue, callerKeys);
  NoiseHandshake answerer(kSecureCallProtocol, false, kPrologue, answererKeys);
  NoiseBytes m1, m2, payload;
  ASSERT_TRUE(caller.WriteMessage({}, m1));
  ASSERT_TRUE(answerer.ReadMessage(m1, payload));
  ASSERT_TRUE(answerer.WriteMessage({}, m2));
  EXPECT_TRUE(answerer.Finished()) << "the answerer cannot tell yet";
  EXPECT_FALSE(caller.ReadMessage(m2, payload)) << "the caller can";

  // A caller that went on regardless could only hold keys made with its own
  // password. Those come from a twin answerer holding the caller's key and
  // the real answerer's ephemeral key, so the password is all that differs;
  // with the same password on both (the control) the record opens.
  NoiseKey answererEphemeral{};
  answererEphemeral.fill(0x42);
  for (bool samePassword : {false, true}) {
    NoiseKeys realKeys = samePassword ? callerKeys : answererKeys;
    NoiseKeys twinKeys = callerKeys;
    realKeys.ephemeralPrivate = twinKeys.ephemeralPrivate = answererEphemeral;
    NoiseHandshake goOn(kSecureCallProtocol, true, kPrologue, callerKeys);
    NoiseHandshake real(kSecureCallProtocol, false, kPrologue, realKeys);
    NoiseHandshake twin(kSecureCallProtocol, false, kPrologue, twinKeys);
    NoiseBytes first, realSecond, twinSecond;
    ASSERT_TRUE(goOn.WriteMessage({}, first) && real.ReadMessage(first, payload) && twin.ReadMessage(first, payload));
    ASSERT_TRUE(real.WriteMessage({}, realSecond) && twin.WriteMessage({}, twinSecond));
    EXPECT_EQ(realSecond == twinSecond, samePassword);
    ASSERT_TRUE(goOn.ReadMessage(twinSecond, payload));
    NoiseTransport callerCiphers, answererCiphers;
    ASSERT_TRUE(goOn.Split(callerCiphers) && real.Split(answererCiphers));

    RecordSealer callerOut(callerCiphers.send);
    RecordOpener answererIn(answererCiphers.receive);
    NoiseBytes record, opened;
    ASSERT_TRUE(callerOut.Seal(kHeader, {'h', 'i'}, record));
    EXPECT_EQ(answererIn.Open(0, kHeader, record, opened),
              samePassword ? RecordVerdict::Opened : RecordVerdict::Forged);
  }
}
