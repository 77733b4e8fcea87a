// The sending side against scripted answers: what it must not take for a
// delivered file.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <random>

#include "frames_scripted_port.h"
#include "tests/support/files.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

struct OutboxFile {
  explicit OutboxFile(size_t size) : path(dir / "outbox") { WriteWholeFile(path, std::string(size, 'x')); }
  TempDir dir;
  fs::path path;
};

Bytes Resume(const char* name, uint32_t held) {
  Bytes b = FrameOfKind(FRAME_RESUME, name);
  for (int i = 0; i < 4; ++i) b[size_t(4 + i)] = uint8_t(held >> (8 * i));
  return b;
}

Bytes Ack(uint8_t code) { return {code, uint8_t(code ^ CHECK_BASE)}; }

int DataFrames(const ScriptedPort& port) {
  int n = 0;
  for (const Bytes& w : port.writes) n += w.size() == 256 && w[1] == FRAME_DATA;
  return n;
}

TEST(SendFile, AnswersThatDoNotProveDeliveryFailTheSend) {
  struct Case {
    const char* what;
    size_t size;
    std::vector<Bytes> answers;
    int dataFrames;
  } cases[] = {
      // A receiver that still wants bytes after the end of the file.
      {"ACK_NEXT to the empty frame", 246, {Resume("f", 0), Ack(ACK_NEXT), Ack(ACK_NEXT)}, 2},
      // FRAME_OK before the last block: the receiver took a wrong size.
      {"early FRAME_OK", 500, {Resume("f", 0), Ack(FRAME_OK)}, 1},
      // The echo names another file: the header was damaged on its way.
      {"other name echoed", 10, {Resume("g", 0), Ack(FRAME_OK)}, 0},
      {"reply of another kind", 10, {FrameOfKind(FRAME_NO_MORE, "f"), Ack(FRAME_OK)}, 0},
  };
  for (const auto& c : cases) {
    OutboxFile file(c.size);
    ScriptedLink link;
    link.scripted->deliveries.assign(c.answers.begin(), c.answers.end());
    EXPECT_FALSE(link.SendFile(file.path.c_str(), "f")) << c.what;
    EXPECT_EQ(DataFrames(*link.scripted), c.dataFrames) << c.what;
    EXPECT_EQ(link.log.back(), "Утерянных байт - 0") << c.what;
  }
}

TEST(SendFile, OnlyAnEchoedRefusalMarksTheFileRefused) {
  struct Case {
    Bytes reply;
    bool refused;
  } cases[] = {{FrameOfKind(FRAME_NO_MORE, "f"), true},
               {FrameOfKind(FRAME_NO_MORE, "g"), false},  // not an answer to this header
               {FrameOfKind(ACK_REPEAT, "f"), false},     // the far inbox fails just now
               {Bytes{}, false}};                         // silence
  for (const auto& c : cases) {
    OutboxFile file(10);
    ScriptedLink link;
    if (!c.reply.empty()) link.scripted->deliveries = {c.reply};
    EXPECT_EQ(link.Send(file.path.c_str(), "f").outcome, c.refused ? Sent::Refused : Sent::BrokeOff)
        << int(c.reply.empty() ? 0 : c.reply[1]);
    EXPECT_EQ(DataFrames(*link.scripted), 0);
  }
}

// A peer that keeps its buffer echoes every byte we leave in a frame; so
// the frames we build carry nothing but their own texts, whatever earlier
// exchanges left in the buffer (a password, another file's resume check).
TEST(SendFile, FramesWeBuildCarryNothingFromEarlierExchanges) {
  OutboxFile file(10);
  ScriptedLink link;
  std::memset(link.frame.payload, 0xAA, PAYLOAD_SIZE);
  link.scripted->deliveries = {FrameOfKind(FRAME_HELLO_REPLY), FrameOfKind(FRAME_LOGIN_ACCEPTED),
                               FrameOfKind(FRAME_OK)};
  for (Bytes& d : link.scripted->deliveries) std::fill(d.begin() + 9, d.end() - 1, 0xAA);
  ASSERT_TRUE(link.Login("branch", "secret"));
  link.scripted->deliveries = {Resume("f", 10), Ack(FRAME_OK)};
  ASSERT_TRUE(link.SendFile(file.path.c_str(), "f"));
  const auto& w = link.scripted->writes;
  ASSERT_GE(w.size(), 4u);
  const size_t textEnds[] = {0, 7, 7, 2};  // hello, login, password, header: text with its NUL
  for (size_t i = 0; i < 4; ++i)
    EXPECT_EQ(Bytes(w[i].begin() + 9 + long(textEnds[i]), w[i].begin() + 255), Bytes(246 - textEnds[i], 0))
        << "frame of kind " << int(w[i][1]);
}

TEST(SendFile, ReceiverHoldingTheWholeFileGetsOneEmptyFrame) {
  OutboxFile file(300);
  ScriptedLink link;
  link.scripted->deliveries = {Resume("f", 300), Ack(FRAME_OK)};
  EXPECT_TRUE(link.SendFile(file.path.c_str(), "f"));
  ASSERT_EQ(DataFrames(*link.scripted), 1);
  EXPECT_EQ(link.scripted->writes.back()[7], 0);  // data length 0
}

// A writer appending to the file while it is sent.
class AppendingPort : public ScriptedPort {
 public:
  explicit AppendingPort(const fs::path& file) : file_(file) {}
  int Write(const uint8_t* data, int n) override {
    if (n == FRAME_SIZE && data[1] == FRAME_DATA)
      std::ofstream(file_, std::ios::binary | std::ios::app) << std::string(500, 'y');
    return ScriptedPort::Write(data, n);
  }

 private:
  fs::path file_;
};

TEST(SendFile, AFileGrowingWhileSentGoesOnlyUpToTheSizeAnnounced) {
  OutboxFile file(300);
  ScriptedLink link;
  auto port = std::make_unique<AppendingPort>(file.path);
  AppendingPort* appending = port.get();
  appending->deliveries = {Resume("f", 0), Ack(ACK_NEXT), Ack(FRAME_OK)};
  link.AttachPort(std::move(port));
  const SendResult sent = link.Send(file.path.c_str(), "f");
  EXPECT_EQ(sent.outcome, Sent::Delivered);
  ASSERT_EQ(DataFrames(*appending), 2);
  LinkFrame last;
  std::memcpy(last.Bytes(), appending->writes.back().data(), FRAME_SIZE);
  ASSERT_TRUE(link.CheckFrame(last));
  EXPECT_EQ(last.Length(), 54u);  // 300 - 246: none of the bytes added
  // What the call thread compares before it deletes: the file as opened.
  EXPECT_EQ(sent.file.size, 300);
  struct stat st;
  ASSERT_EQ(stat(file.path.c_str(), &st), 0);
  EXPECT_EQ(sent.file.file, uint64_t(st.st_ino));
  EXPECT_EQ(sent.file.volume, uint64_t(st.st_dev));
}

// Once the resume reply is read, the port turns into a modem that lost its
// carrier: back in command mode, it echoes whatever the sender writes.
class EchoingPort : public ScriptedPort {
 public:
  int Write(const uint8_t* data, int n) override {
    ScriptedPort::Write(data, n);
    // Bounded, so that a sender which never gives up still ends the test.
    if (reads > 0 && writes.size() < 10000) deliveries.emplace_back(data, data + n);
    return n;
  }
};

TEST(SendFile, CarrierLostMidFileEndsTheSendDespiteTheModemsEcho) {
  OutboxFile file(2000);
  ScriptedLink link;
  auto port = std::make_unique<EchoingPort>();
  EchoingPort* echoing = port.get();
  echoing->deliveries = {Resume("f", 0)};
  link.AttachPort(std::move(port));
  EXPECT_FALSE(link.SendFile(file.path.c_str(), "f"));
  EXPECT_GE(DataFrames(*echoing), 1);
  EXPECT_LT(echoing->writes.size(), 100u);
}

// A modem whose carrier goes after `ackedBlocks` blocks: from then on it is
// in command mode, says `result` and echoes what is written to it (when
// `echo`). Its output is a byte stream: a read takes what it asks for and
// leaves the rest.
class CarrierLossPort : public ScriptedPort {
 public:
  CarrierLossPort(int ackedBlocks, std::string result, bool echo)
      : acksLeft_(ackedBlocks), result_(std::move(result)), echo_(echo) {}

  int Read(uint8_t* buf, int n) override {
    if (!ScriptedPort::deliveries.empty()) return ScriptedPort::Read(buf, n);
    int k = std::min(n, int(stream_.size()));
    std::copy_n(stream_.begin(), k, buf);
    stream_.erase(stream_.begin(), stream_.begin() + k);
    return k;
  }
  int Write(const uint8_t* data, int n) override {
    ScriptedPort::Write(data, n);
    if (writes.size() > 10000) return n;  // a sender that never gives up still ends
    if (!lost_ && data[1] == FRAME_DATA) {
      if (acksLeft_-- > 0) {
        const uint8_t ack[] = {ACK_NEXT, ACK_NEXT ^ CHECK_BASE};
        stream_.insert(stream_.end(), ack, ack + 2);
        return n;
      }
      lost_ = true;
      stream_.insert(stream_.end(), result_.begin(), result_.end());
    }
    if (lost_ && echo_) stream_.insert(stream_.end(), data, data + n);
    if (lost_) ++writtenAfterLoss;
    return n;
  }
  int writtenAfterLoss = 0;

 private:
  int acksLeft_;
  std::string result_;
  bool echo_;
  bool lost_ = false;
  std::deque<uint8_t> stream_;
};

TEST(SendFile, AModemBackInCommandModeEndsTheFileAtOnce) {
  struct Case {
    const char* what;
    std::string result;
    bool echo;
  } cases[] = {
      {"NO CARRIER, then the echo", "\r\nNO CARRIER\r\n", true},
      {"the echo alone", "", true},
      {"NO CARRIER without echo", "\r\nNO CARRIER\r\n", false},
      // The echo of a data frame and not only of nudges: a frame starting
      // with what looks like the modem's text changes nothing.
      {"NO CARRIER cut short, then the echo", "\r\nNO CA", true},
  };
  for (const Case& c : cases) {
    OutboxFile file(2000);
    ScriptedLink link;
    auto port = std::make_unique<CarrierLossPort>(3, c.result, c.echo);
    CarrierLossPort* modem = port.get();
    modem->deliveries = {Resume("f", 0)};
    link.AttachPort(std::move(port));
    EXPECT_FALSE(link.SendFile(file.path.c_str(), "f")) << c.what;
    // The data frame that met the lost carrier and a few nudges, where the
    // limit on damaged answers alone lets 64 nudges go.
    EXPECT_LE(modem->writtenAfterLoss, 12) << c.what;
    EXPECT_EQ(std::count(link.log.begin(), link.log.end(), "Нет несущей, передача прервана"), 1)
        << c.what;
  }
}

TEST(SendFile, AcknowledgementsDamagedOnTheLineAreNotTakenForTheModemsEcho) {
  OutboxFile file(100);
  ScriptedLink link;
  std::mt19937 rng(7);
  link.scripted->deliveries = {Resume("f", 0)};
  for (int i = 0; i < 40; ++i) {
    uint8_t code = uint8_t(rng()), check = uint8_t(code ^ CHECK_BASE ^ (1 + rng() % 255));
    link.scripted->deliveries.push_back({code, check});
  }
  link.scripted->deliveries.push_back(Ack(FRAME_OK));
  EXPECT_TRUE(link.SendFile(file.path.c_str(), "f"));
  EXPECT_EQ(DataFrames(*link.scripted), 1);
}

}  // namespace
