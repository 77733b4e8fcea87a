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

TEST(SecureRecord, ReplayedAndReorderedRecordsAreRefused) {
  Call call = Handshake(FixedKey(1));
  RecordSealer out(call.caller.send);
  RecordOpener in(call.answerer.receive);
  NoiseBytes r0, r1, r2, opened;
  ASSERT_TRUE(out.Seal(kHeader, {'0'}, r0) && out.Seal(kHeader, {'1'}, r1) && out.Seal(kHeader, {'2'}, r2));

  EXPECT_EQ(in.Open(1, kHeader, r1, opened), RecordVerdict::Ahead) << "record 1 before record 0";
  EXPECT_EQ(in.Open(0, kHeader, r0, opened), RecordVerdict::Opened);
  EXPECT_EQ(in.Open(0, kHeader, r0, opened), RecordVerdict::Replayed) << "record 0 again";
  EXPECT_EQ(in.Open(2, kHeader, r2, opened), RecordVerdict::Ahead) << "record 1 skipped";
  EXPECT_EQ(in.Open(1, kHeader, r0, opened), RecordVerdict::Forged) << "record 0 claimed as 1";
  EXPECT_EQ(in.Open(1, kHeader, r1, opened), RecordVerdict::Opened);
  EXPECT_EQ(opened, NoiseBytes{'1'});
  EXPECT_EQ(in.Open(2, kHeader, r2, opened), RecordVerdict::Opened);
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
