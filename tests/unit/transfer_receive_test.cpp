// The receiving side against scripted frames: frames no sender of ours
// makes, and the line's log.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "frames_scripted_port.h"
#include "link/payload_text.h"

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
  Inbox() : dir(fs::temp_directory_path() / ("brenko-unit-inbox-" + std::to_string(::getpid()))) {
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  ~Inbox() { fs::remove_all(dir); }
  std::string Read(const char* name) const {
    std::ifstream in(dir / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  fs::path dir;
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
  EXPECT_EQ(link.scripted->writes[0], expected);
  EXPECT_EQ(link.hangUps, 0);  // silent between files: no hang-up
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
