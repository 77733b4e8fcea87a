// The sending side against scripted answers: what it must not take for a
// delivered file.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "frames_scripted_port.h"

namespace {

namespace fs = std::filesystem;

struct OutboxFile {
  explicit OutboxFile(size_t size)
      : path(fs::temp_directory_path() / ("brenko-unit-send-" + std::to_string(::getpid()))) {
    std::ofstream(path, std::ios::binary) << std::string(size, 'x');
  }
  ~OutboxFile() { fs::remove(path); }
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
  EXPECT_TRUE(link.SendFile(file.path.c_str(), "f"));
  ASSERT_EQ(DataFrames(*appending), 2);
  LinkFrame last;
  std::memcpy(last.Bytes(), appending->writes.back().data(), FRAME_SIZE);
  ASSERT_TRUE(link.CheckFrame(last));
  EXPECT_EQ(last.Length(), 54u);  // 300 - 246: none of the bytes added
  // What the call thread compares before it deletes: the file as opened.
  EXPECT_EQ(link.sentFile.size, 300);
  struct stat st;
  ASSERT_EQ(stat(file.path.c_str(), &st), 0);
  EXPECT_EQ(link.sentFile.file, uint64_t(st.st_ino));
  EXPECT_EQ(link.sentFile.volume, uint64_t(st.st_dev));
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

}  // namespace
