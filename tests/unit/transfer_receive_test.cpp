// The receiving side against scripted frames: frames no sender of ours
// makes, and the line's log.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "frames_scripted_port.h"
#include "link/basic/payload_text.h"
#include "link/basic/resume_check.h"
#include "tests/support/files.h"
#include "tests/support/temp_dir.h"

using namespace brenko;

namespace {

namespace fs = std::filesystem;

Bytes Header(const char* name, uint32_t size) {
  Bytes b = FrameOfKind(FRAME_FILE_HEADER, name);
  for (int i = 0; i < 4; ++i) b[size_t(4 + i)] = uint8_t(size >> (8 * i));
  return b;
}

// A data frame sealed as a sender would; `declared` is the data length put
// in the frame, which may differ from the bytes given.
Bytes Data(const std::string& bytes, uint8_t declared) {
  ScriptedLink sealer;
  LinkFrame f{};
  f.kind = FRAME_DATA;
  std::memcpy(f.payload, bytes.data(), bytes.size());
  f.SetLength(declared);
  sealer.SealFrame(f);
  return Bytes(f.Bytes(), f.Bytes() + FRAME_SIZE);
}

struct Inbox {
  std::string Read(const char* name) const { return ReadWholeFile(dir / name); }
  TempDir temp;
  fs::path dir = temp.path;
};

std::vector<int> Acks(const ScriptedPort& port) {
  std::vector<int> codes;
  for (const Bytes& w : port.writes)
    if (w.size() == 2) codes.push_back(w[0]);
  return codes;
}

TEST(ReceiveFiles, VerifiedFrameLongerThanAPayloadIsTreatedAsDamaged) {
  Inbox inbox;
  ScriptedLink link;
  link.scripted->deliveries = {Header("f.txt", 3), Data("abc", 250), Data("abc", 3),
                               FrameOfKind(FRAME_NO_MORE)};
  EXPECT_TRUE(link.ReceiveFiles(inbox.dir.string().c_str()));
  EXPECT_EQ(Acks(*link.scripted), (std::vector<int>{ACK_REPEAT, FRAME_OK}));
  EXPECT_EQ(inbox.Read("f.txt"), "abc");
  EXPECT_EQ(link.hangUps, 1);
  EXPECT_EQ(link.log, (std::vector<std::string>{"Прием файла", "f.txt", "Файл успешно принят",
                                                "Утерянных байт - 246"}));
}

TEST(ReceiveFiles, ResumeReplyEchoesTheHeaderWithTheHeldLength) {
  Inbox inbox;
  ScriptedLink link;
  Bytes header = Header("f.txt", 3);
  header[200] = 0x33;
  link.scripted->deliveries = {header, Data("abc", 3)};
  EXPECT_FALSE(link.ReceiveFiles(inbox.dir.string().c_str()));  // the line then falls silent
  ASSERT_GE(link.scripted->writes.size(), 1u);
  Bytes expected = header;
  expected[1] = FRAME_RESUME;
  expected[4] = expected[5] = expected[6] = expected[7] = 0;
  Bytes reply = link.scripted->writes[0];
  LinkFrame f;
  std::memcpy(&f, reply.data(), sizeof f);
  EXPECT_EQ(CheckResume(f, 3), ResumeCheck::Matches);
  // Apart from the check at the payload's end, the reply is the header echoed.
  EXPECT_EQ(Bytes(reply.begin(), reply.begin() + 9 + 230), Bytes(expected.begin(), expected.begin() + 9 + 230));
  EXPECT_EQ(reply[255], expected[255]);
  EXPECT_EQ(link.hangUps, 0);  // silent between files: no hang-up
}

// Between files, frames that are neither a header nor the end: the eight
// nudges of a sender whose FRAME_OK was lost are passed over, a header
// starts the count afresh, and the ninth in a row ends the connection.
TEST(ReceiveFiles, StrayFramesBetweenFilesAreBoundedInARow) {
  auto strays = [](int n, uint8_t kind) {
    return std::vector<Bytes>(size_t(n), FrameOfKind(kind));
  };
  const std::string cutOff = "Нет заголовка файла, связь прервана";
  struct Case {
    const char* what;
    std::vector<std::vector<Bytes>> parts;
    bool result;
    bool cut;
    size_t unread;  // deliveries never taken
  } cases[] = {
      {"eight late nudges, then the end",
       {strays(8, ACK_REPEAT), {FrameOfKind(FRAME_NO_MORE)}},
       true, false, 0},
      {"eight, a file, eight more, the end",
       {strays(8, FRAME_LOGIN), {Header("e.txt", 0), Data("", 0)}, strays(8, ACK_REPEAT),
        {FrameOfKind(FRAME_NO_MORE)}},
       true, false, 0},
      {"nine in a row", {strays(9, FRAME_LOGIN), {FrameOfKind(FRAME_NO_MORE)}}, false, true, 1},
      {"a stream of mixed kinds",
       {strays(5, FRAME_OK), strays(4, FRAME_DATA), strays(20, ACK_NEXT)},
       false, true, 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Inbox inbox;
    ScriptedLink link;
    for (const auto& part : c.parts)
      link.scripted->deliveries.insert(link.scripted->deliveries.end(), part.begin(), part.end());
    EXPECT_EQ(link.ReceiveFiles(inbox.dir.string().c_str()), c.result);
    EXPECT_EQ(link.hangUps, 1);
    EXPECT_EQ(std::count(link.log.begin(), link.log.end(), cutOff), c.cut ? 1 : 0);
    EXPECT_EQ(link.scripted->deliveries.size(), c.unread);
  }
}

TEST(ResumeCheck, TellsAgreementDisagreementAndAbsence) {
  auto reply = [](const char* name, int32_t held) {
    LinkFrame f{};
    std::strcpy(reinterpret_cast<char*>(f.payload), name);
    f.SetLength(uint32_t(held));
    return f;
  };
  LinkFrame plain = reply("a.txt", 10);  // a peer that adds no check
  EXPECT_EQ(CheckResume(plain, 1000), ResumeCheck::Absent);

  LinkFrame checked = reply("a.txt", 10);
  AddResumeCheck(checked, 1000, 10);
  EXPECT_EQ(CheckResume(checked, 1000), ResumeCheck::Matches);
  EXPECT_EQ(CheckResume(checked, 1001), ResumeCheck::Differs);  // the header's size was damaged
  LinkFrame held = checked;
  held.length[0] ^= 4;  // the held length was damaged on the way back
  EXPECT_EQ(CheckResume(held, 1000), ResumeCheck::Differs);
  LinkFrame mark = checked;
  mark.payload[231] ^= 1;
  EXPECT_EQ(CheckResume(mark, 1000), ResumeCheck::Absent);
  // A check written for another header (a stale one, echoed back by a peer
  // that keeps its buffer) is no check of this one.
  LinkFrame otherName = checked;
  otherName.payload[0] = 'b';
  EXPECT_EQ(CheckResume(otherName, 1000), ResumeCheck::Absent);

  LinkFrame longName = reply(std::string(240, 'n').c_str(), 0);
  AddResumeCheck(longName, 1000, 0);
  EXPECT_EQ(PayloadText(longName), std::string(240, 'n'));  // no room: the name stays whole
  EXPECT_EQ(CheckResume(longName, 1000), ResumeCheck::Absent);
}

// The scheduler's journal line of each file comes from these reports.
TEST(ReceiveFiles, EachFileEndsWithAReportStoredOrBrokenOff) {
  struct Reports : LinkEvents {
    std::vector<ReceiveReport> seen;
    void FileReceiveEnded(const ReceiveReport& r) override { seen.push_back(r); }
  };
  const std::string part(100, 'x');
  struct Case {
    const char* what;
    std::vector<Bytes> frames;
    ReceiveEnd end;
    const char* name;
    int64_t size, held;
  } cases[] = {
      {"stored", {Header("f.txt", 3), Data("abc", 3), FrameOfKind(FRAME_NO_MORE)}, ReceiveEnd::Stored, "f.txt", 3, 3},
      {"the line goes mid-file", {Header("g.txt", 300), Data(part, 100)}, ReceiveEnd::LineBroke, "g.txt", 300, 100},
      {"more than the file holds", {Header("h.txt", 50), Data(part, 100)}, ReceiveEnd::NotIntact, "h.txt", 50, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Inbox inbox;
    ScriptedLink link;
    Reports reports;
    link.events = &reports;
    link.scripted->deliveries.assign(c.frames.begin(), c.frames.end());
    link.ReceiveFiles(inbox.dir.string().c_str());
    ASSERT_EQ(reports.seen.size(), 1u);
    EXPECT_EQ(reports.seen[0].end, c.end);
    EXPECT_EQ(reports.seen[0].name, c.name);
    EXPECT_EQ(reports.seen[0].size, c.size);
    EXPECT_EQ(reports.seen[0].held, c.held);
  }
}

TEST(ReceiveFiles, HeaderNameIsLoggedWithControlCharactersShownAsMarks) {
  Inbox inbox;
  ScriptedLink link;
  link.scripted->deliveries = {Header("a.txt\n10.00.00 - forged", 3)};
  EXPECT_FALSE(link.ReceiveFiles(inbox.dir.string().c_str()));
  ASSERT_GE(link.log.size(), 3u);
  EXPECT_EQ(link.log[1], "a.txt?10.00.00 - forged");
  EXPECT_EQ(link.log[2], "Недопустимое имя файла");
  EXPECT_TRUE(fs::is_empty(inbox.dir));
}

}  // namespace
