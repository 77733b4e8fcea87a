// modemsim's line capture: which bytes of a call it holds, in what order,
// and the record layout of its file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/temp_dir.h"
#include "tests/unit/modemsim_virtual_line.h"
#include "tools/modemsim/capture.h"

namespace modemsim {

// How a failed comparison shows a record.
void PrintTo(const CapturedChunk& c, std::ostream* out) { *out << c.direction << c.call << " \"" << c.data << "\""; }

namespace {

constexpr size_t kA = 0, kB = 1;

std::string Bytes(std::initializer_list<int> values) {
  std::string out;
  for (int v : values) out += static_cast<char>(v);
  return out;
}

struct CapturedLine {
  explicit CapturedLine(Config config) : line(config) {
    line.exchange().CaptureTo([this](const CapturedChunk& c) { chunks.push_back(c); });
  }
  VirtualLine line;
  std::vector<CapturedChunk> chunks;
};

TEST(ModemsimCapture, EachCallsDataBothWaysInTheOrderSentAndNoCommands) {
  CapturedLine t(VirtualLine::Modems({"1001", "1002"}));
  VirtualLine& line = t.line;
  ASSERT_TRUE(line.Connect(kA, kB, "1002"));
  line.Type(kA, "user:secret");
  ASSERT_GE(line.WaitFor(kB, "secret", 5000), 0);
  line.Type(kB, "welcome");
  ASSERT_GE(line.WaitFor(kA, "welcome", 5000), 0);
  line.Type(kA, "bye");
  // Hung up from command mode; the escape's pluses went out on the line.
  line.Wait(1000);
  line.Type(kA, "+++");
  ASSERT_GE(line.WaitFor(kA, "OK", 5000), 0);
  line.Type(kA, "ATH\r");
  ASSERT_GE(line.WaitFor(kB, "NO CARRIER", 5000), 0);
  // The next call is told apart by its number; the callee calls this time.
  ASSERT_TRUE(line.Connect(kB, kA, "1001"));
  line.Type(kB, "again");
  line.Wait(1000);

  const std::vector<CapturedChunk> expected = {
      {'>', 1, "user:secret"}, {'<', 1, "welcome"}, {'>', 1, "bye"}, {'>', 1, "+++"}, {'>', 2, "again"}};
  EXPECT_EQ(t.chunks, expected);
}

TEST(ModemsimCapture, HoldsWhatWasSentBeforeTheLineDamagedIt) {
  Config config = VirtualLine::Modems({"1001", "1002"});
  config.faults.corrupt = 1;  // every byte flipped on the way
  CapturedLine t(config);
  ASSERT_TRUE(t.line.Connect(kA, kB, "1002"));
  t.line.Type(kA, "plain text");
  t.line.Wait(1000);
  EXPECT_NE(t.line.Take(kB), "plain text");
  ASSERT_EQ(t.chunks.size(), 1u);
  EXPECT_EQ(t.chunks[0].data, "plain text");
}

TEST(ModemsimCapture, FileRecordsAreDirectionCallLengthAndDataAppended) {
  TempDir dir;
  const std::string path = dir / "line.cap";
  std::string error;
  {
    CaptureFile file;
    ASSERT_TRUE(file.Open(path, error)) << error;
    EXPECT_TRUE(file.Append({'>', 1, "abc"}));
  }
  {
    CaptureFile file;  // a second run appends
    ASSERT_TRUE(file.Open(path, error)) << error;
    EXPECT_TRUE(file.Append({'<', 258, std::string("\0\xFF", 2)}));
  }
  const std::string whole = ReadWholeFile(path);
  EXPECT_EQ(whole, Bytes({'>', 1, 0, 0, 0, 3, 0, 0, 0, 'a', 'b', 'c',  //
                          '<', 2, 1, 0, 0, 2, 0, 0, 0, 0, 0xFF}));

  bool complete = false;
  std::vector<CapturedChunk> chunks = ReadCaptureFile(path, &complete);
  EXPECT_TRUE(complete);
  const std::vector<CapturedChunk> both = {{'>', 1, "abc"}, {'<', 258, std::string("\0\xFF", 2)}};
  EXPECT_EQ(chunks, both);

  // A record cut short (the writer killed mid-record) or a stray byte is
  // reported; the whole records before it still count.
  for (const std::string& torn : {whole.substr(0, whole.size() - 1), whole.substr(0, 12 + 4), whole + "x"}) {
    chunks = ParseCapture(torn, &complete);
    EXPECT_FALSE(complete) << torn.size();
    ASSERT_GE(chunks.size(), 1u);
    EXPECT_EQ(chunks[0], both[0]);
  }

  CaptureFile nowhere;
  EXPECT_FALSE(nowhere.Open(dir / "gone/line.cap", error));
  EXPECT_NE(error.find("gone/line.cap"), std::string::npos) << error;
}

}  // namespace
}  // namespace modemsim
