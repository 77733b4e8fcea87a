// Faults the receiver must survive without storing a block twice or
// skipping one, and files it must refuse or keep apart.
#include <gtest/gtest.h>

#include "sim_call.h"

namespace {

using namespace sim;

Bytes Blocks(const std::vector<Bytes>& parts) {
  Bytes all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

struct Outcome {
  bool firstCallDelivered;
  bool deliveredAfterFollowUp;
};

// Sends `content` under `fault`, then once more on a clean line if the first
// call did not deliver it. Checks the inbox and outbox after each call.
Outcome SendWithFault(const Bytes& content, FaultPolicy fault, const std::string& what) {
  Dirs dirs("fault");
  WriteAll(dirs.outbox / "f.bin", content);
  Call call;
  call.faults = std::move(fault);
  CallResult r = RunCall(dirs, call);
  Outcome o{!r.delivered.empty(), !r.delivered.empty()};
  if (o.firstCallDelivered) {
    EXPECT_EQ(ReadAll(dirs.inbox / "f.bin"), content) << what;
  }
  if (!o.firstCallDelivered) {
    EXPECT_EQ(ReadAll(dirs.outbox / "f.bin"), content) << what;
    EXPECT_TRUE(dirs.InboxFiles().empty()) << what;
    CallResult again = RunCall(dirs, {});
    o.deliveredAfterFollowUp = !again.delivered.empty();
    EXPECT_EQ(ReadAll(dirs.inbox / "f.bin"), content) << what;
  }
  EXPECT_EQ(dirs.InboxFiles(), std::vector<std::string>{"f.bin"}) << what;
  return o;
}

TEST(TransferFaults, NoBlockTwiceAndNoneSkippedForDistinctAndIdenticalBlocks) {
  const Bytes distinct = Pattern(246 * 5 + 17, 11);
  const Bytes zeros(246 * 5 + 17, 0);
  struct FaultCase {
    const char* what;
    std::function<FaultPolicy()> policy;  // a fresh one for every call: it counts units
    // A whole data frame lost between identical blocks is the one case the
    // receiver cannot tell from a repeat: it comes out a block short, cuts
    // the file back and the next call completes it.
    bool zerosNeedFollowUp;
  } faults[] = {
      {"lost ACK_NEXT", [] { return Nth(1, IsAck(ACK_NEXT), 1, Drop()); }, false},
      {"damaged ACK_NEXT", [] { return Nth(1, IsAck(ACK_NEXT), 1, Damage(1)); }, false},
      {"damaged ACK_NEXT code", [] { return Nth(1, IsAck(ACK_NEXT), 2, Damage(0, 0x03)); }, false},
      {"damaged data frame", [] { return Nth(0, IsFrame(FRAME_DATA), 2, Damage(40)); }, false},
      {"damaged data check", [] { return Nth(0, IsFrame(FRAME_DATA), 2, Damage(255)); }, false},
      {"lost data frame", [] { return Nth(0, IsFrame(FRAME_DATA), 2, Drop()); }, true},
      {"lost last data frame", [] { return Nth(0, IsFrame(FRAME_DATA), 5, Drop()); }, false},
  };
  for (const auto& f : faults) {
    Outcome d = SendWithFault(distinct, f.policy(), std::string(f.what) + ", distinct blocks");
    EXPECT_TRUE(d.firstCallDelivered) << f.what;
    Outcome z = SendWithFault(zeros, f.policy(), std::string(f.what) + ", zeros");
    EXPECT_TRUE(z.deliveredAfterFollowUp) << f.what;
    EXPECT_EQ(z.firstCallDelivered, !f.zerosNeedFollowUp) << f.what;
  }
}

TEST(TransferFaults, LostAckFollowedByDamagedNudgeStillStoresOnce) {
  Bytes content = Pattern(246 * 4, 5);
  auto dropAck = Nth(1, IsAck(ACK_NEXT), 0, Drop());
  auto hitNudge = Nth(0, IsFrame(ACK_REPEAT), 0, Damage(60));
  Outcome o = SendWithFault(
      content,
      [=](const LineUnit& u, std::mt19937_64& rng) {
        LineFault f = dropAck(u, rng);
        return f.kind != LineFault::None ? f : hitNudge(u, rng);
      },
      "lost ACK_NEXT, damaged nudge");
  EXPECT_TRUE(o.firstCallDelivered);
}

TEST(TransferFaults, RepeatedBlockThenADifferentOneSurvivesALostFrame) {
  // A A B: if the second A is lost whole, its repeat looks like the first A
  // again. The receiver must not go on to store B after a single A.
  Bytes a = Pattern(246, 1), b = Pattern(100, 2);
  Bytes content = Blocks({a, a, b});
  Outcome o = SendWithFault(content, Nth(0, IsFrame(FRAME_DATA), 1, Drop()), "A A B");
  EXPECT_FALSE(o.firstCallDelivered);
  EXPECT_TRUE(o.deliveredAfterFollowUp);
}

TEST(TransferFaults, DamagedHeaderOrResumeReplyStopsTheFileBeforeAnyBlock) {
  // The header and the resume reply are unsealed: a damaged name, size or
  // held length must not send blocks to the wrong place.
  struct Case {
    const char* what;
    int direction;
    uint8_t kind;
    int position;
  } cases[] = {
      {"header name", 0, FRAME_FILE_HEADER, 9},
      {"header size", 0, FRAME_FILE_HEADER, 4},
      {"resume length", 1, FRAME_RESUME, 4},
      {"resume echo of the name", 1, FRAME_RESUME, 10},
  };
  for (const auto& c : cases) {
    Dirs dirs("header");
    Bytes content = Pattern(1000, 6);
    WriteAll(dirs.outbox / "f.bin", content);
    Call call;
    call.faults = Nth(c.direction, IsFrame(c.kind), 0, Damage(c.position, 0x08));
    CallResult r = RunCall(dirs, call);
    EXPECT_TRUE(r.delivered.empty()) << c.what;
    EXPECT_EQ(CountFrames(r.fromCaller, FRAME_DATA), 0) << c.what;
    EXPECT_TRUE(dirs.InboxFiles().empty()) << c.what;
    CallResult again = RunCall(dirs, {});
    EXPECT_EQ(again.delivered.size(), 1u) << c.what;
    EXPECT_EQ(dirs.InboxFiles(), std::vector<std::string>{"f.bin"}) << c.what;
    EXPECT_EQ(ReadAll(dirs.inbox / "f.bin"), content) << c.what;
    EXPECT_TRUE(fs::is_empty(dirs.inbox / ".brenko-partial")) << c.what;
  }
}

TEST(TransferFaults, ReusedNameIsStoredBesideTheEarlierFile) {
  Dirs dirs("reused");
  WriteAll(dirs.inbox / "report.txt", Pattern(500, 1));  // yesterday's
  WriteAll(dirs.outbox / "report.txt", Pattern(500, 2));
  EXPECT_EQ(RunCall(dirs, {}).delivered.size(), 1u);
  WriteAll(dirs.outbox / "report.txt", Pattern(90, 3));
  CallResult third = RunCall(dirs, {});
  EXPECT_EQ(third.delivered.size(), 1u);
  EXPECT_EQ(dirs.InboxFiles(),
            (std::vector<std::string>{"report (1).txt", "report (2).txt", "report.txt"}));
  EXPECT_EQ(ReadAll(dirs.inbox / "report.txt"), Pattern(500, 1));
  EXPECT_EQ(ReadAll(dirs.inbox / "report (1).txt"), Pattern(500, 2));
  EXPECT_EQ(ReadAll(dirs.inbox / "report (2).txt"), Pattern(90, 3));
  EXPECT_EQ(CountLines(third.answererLog, "Файл сохранен как report (2).txt"), 1);

  // The same content again (its FRAME_OK was lost) makes no further copy.
  WriteAll(dirs.outbox / "report.txt", Pattern(500, 2));
  EXPECT_EQ(RunCall(dirs, {}).delivered.size(), 1u);
  EXPECT_EQ(dirs.InboxFiles().size(), 3u);
}

TEST(TransferFaults, RefusedFilesAreNeverCreatedNorConfirmedAndTheCallGoesOn) {
  struct Case {
    std::string name;
    std::string logLine;
  } cases[] = {
      {"CON", "Недопустимое имя файла"},   {"lpt3.txt", "Недопустимое имя файла"},
      {"trail.", "Недопустимое имя файла"}, {"trail ", "Недопустимое имя файла"},
      {"bell\ax", "Недопустимое имя файла"}, {"..", "Недопустимое имя файла"},
      {"dir\\", "Недопустимое имя файла"},  {std::string(240, 'n'), "Слишком длинный путь к файлу"},
  };
  for (const auto& c : cases) {
    Dirs dirs("refused");
    WriteAll(dirs.outbox / "payload", Pattern(300));
    WriteAll(dirs.outbox / "good.txt", Pattern(100, 5));
    Call call;
    call.names = {c.name, "good.txt"};
    call.pathOf = [&](const std::string& name) {
      return (dirs.outbox / (name == "good.txt" ? name : "payload")).string();
    };
    CallResult r = RunCall(dirs, call);
    EXPECT_EQ(r.refused, std::vector<std::string>{c.name}) << c.name;
    EXPECT_EQ(r.delivered, std::vector<std::string>{"good.txt"}) << c.name;
    EXPECT_TRUE(r.received) << c.name;  // the call ended with "no more files"
    EXPECT_EQ(CountLines(r.answererLog, c.logLine), 1) << c.name;
    EXPECT_EQ(CountLines(r.callerLog, "Файл отклонен принимающей станцией"), 1) << c.name;
    EXPECT_EQ(dirs.InboxFiles(), std::vector<std::string>{"good.txt"}) << c.name;
    EXPECT_EQ(CountAcks(r.fromAnswerer, FRAME_OK), 1) << c.name;
    EXPECT_EQ(CountFrames(r.fromCaller, FRAME_DATA), 1) << c.name;
    EXPECT_EQ(r.answererHangUps, 1) << c.name;
    EXPECT_LT(r.endedMs, 60'000u) << c.name;  // the sender is told at once, not left waiting
  }
}

// A station kept without an inbox refuses for good; an inbox that cannot be
// written just now fails the file, to be tried again on a later call.
TEST(TransferFaults, MissingInboxIsNeverConfirmed) {
  struct Case {
    std::string inbox, logLine;
    bool refused;
  } cases[] = {{"", "Нет папки для входящих файлов", true},
               {"/nonexistent-brenko-inbox", "Ошибка создания файла", false}};
  for (const auto& c : cases) {
    Dirs dirs("noinbox");
    WriteAll(dirs.outbox / "f.bin", Pattern(300));
    Call call;
    call.inboxDir = c.inbox;
    CallResult r = RunCall(dirs, call);
    EXPECT_TRUE(r.delivered.empty()) << c.inbox;
    EXPECT_EQ(r.refused.size(), c.refused ? 1u : 0u) << c.inbox;
    EXPECT_EQ(r.failed.size(), c.refused ? 0u : 1u) << c.inbox;
    EXPECT_EQ(CountLines(r.answererLog, c.logLine), 1) << c.inbox;
    EXPECT_EQ(CountAcks(r.fromAnswerer, FRAME_OK), 0) << c.inbox;
    EXPECT_EQ(r.received, c.refused) << c.inbox;
    EXPECT_EQ(r.answererHangUps, 1);
    EXPECT_LT(r.endedMs, 60'000u) << c.inbox;
    EXPECT_TRUE(fs::exists(dirs.outbox / "f.bin"));
  }
}

TEST(TransferFaults, SenderRefusesWhatItCannotSend) {
  Dirs dirs("sender");
  std::string longName(246, 'a');
  WriteAll(dirs.outbox / longName, Pattern(10));
  struct Case {
    std::string name, path, logLine;
  } cases[] = {
      {"missing.txt", (dirs.outbox / "missing.txt").string(),
       "Ошибка открытия файла " + (dirs.outbox / "missing.txt").string()},
      {longName, (dirs.outbox / longName).string(), "Слишком длинное имя файла: " + longName},
  };
  for (const auto& c : cases) {
    Call call;
    call.names = {c.name};
    call.pathOf = [&](const std::string&) { return c.path; };
    CallResult r = RunCall(dirs, call);
    EXPECT_TRUE(r.delivered.empty());
    EXPECT_EQ(CountLines(r.callerLog, c.logLine), 1) << c.logLine;
    EXPECT_EQ(CountFrames(r.fromCaller, FRAME_FILE_HEADER), 0);
    EXPECT_EQ(CountFrames(r.fromCaller, FRAME_DATA), 0);
  }
  EXPECT_TRUE(fs::exists(dirs.outbox / longName));
}

}  // namespace
