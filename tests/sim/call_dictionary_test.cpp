// Small files of one call share a compression context: each file's zlib
// stream is preset with the last 32 KB of the files stored before it in the
// call. The streams are checked byte for byte against zlib's own output for
// the dictionary both sides must have built, so a side that counted a file
// the other never stored, or left one out, fails here.
#include <gtest/gtest.h>

#include <map>

#include "link/ext/call_dictionary.h"
#include "link/ext/ext_ack.h"
#include "link/ext/ext_compress.h"
#include "link/ext/ext_frames.h"
#include "link/ext/file_frames.h"
#include "sim_call.h"

namespace {

using namespace sim;

// An invoice export: one layout, every row's values its own.
Bytes Invoices(size_t n, uint32_t seed) {
  static const char* kItems[] = {"Молоко 3,2% 1 л", "Хлеб пшеничный", "Сахар 1 кг", "Масло сливочное 180 г",
                                 "Гречка 900 г", "Чай черный 100 пак.", "Кофе молотый 250 г"};
  std::mt19937 rng(seed);
  std::string s = "Номер;Дата;Покупатель;Товар;Кол-во;Цена;Сумма\r\n";
  for (int row = 1; s.size() < n; ++row) {
    const unsigned qty = 1 + rng() % 40, price = 1500 + rng() % 90000;
    s += std::to_string(seed * 10000 + row) + ";2027-01-" + std::to_string(10 + rng() % 18) + ";ООО \"Ромашка-" +
         std::to_string(rng() % 300) + "\";" + kItems[rng() % 7] + ";" + std::to_string(qty) + ";" +
         std::to_string(price / 100) + "," + std::to_string(price % 100 / 10) + std::to_string(price % 10) + ";" +
         std::to_string(qty * price / 100) + "\r\n";
  }
  s.resize(n);
  return Bytes(s.begin(), s.end());
}

// One file's stream as the caller sent it (each frame once, in order).
struct Stream {
  uint8_t flags = 0;
  size_t startLength = 0;
  DataStart start;
  Bytes data;
};

std::vector<Stream> StreamsSent(const std::vector<LineUnit>& units) {
  std::map<uint32_t, ExtFrame> frames;
  for (const LineUnit& u : units) {
    ExtScanner scanner;
    scanner.Feed(u.bytes.data(), u.bytes.size());
    ExtFrame f;
    while (scanner.Next(f))
      if (f.type == ExtType::Start || f.type == ExtType::Data) frames.emplace(f.seq, f);
  }
  std::vector<Stream> streams;
  for (const auto& [seq, f] : frames) {
    if (f.type == ExtType::Start) {
      streams.emplace_back();
      streams.back().flags = uint8_t(f.flags & 3);
      streams.back().startLength = f.data.size();
      EXPECT_TRUE(DecodeDataStart(f.data, streams.back().start));
    } else if (!streams.empty()) {
      streams.back().data.insert(streams.back().data.end(), f.data.begin(), f.data.end());
    }
  }
  return streams;
}

Bytes Deflated(const Bytes& content, const Bytes& dictionary) {
  Deflater d(dictionary);
  Bytes z;
  EXPECT_TRUE(d.Add(content.data(), content.size(), true, z));
  return z;
}

Bytes Tail(const Bytes& b) { return Bytes(b.end() - long(std::min(b.size(), kDictionarySize)), b.end()); }

Call PlainExtendedCall() {
  Call call;
  call.callerExtended = call.answererExtended = true;
  call.secure = false;  // the Start frames readable on the line
  // One file at a time: each file's Start follows the outcome of the one
  // before it, so the dictionary each names is known here.
  call.callerFeatures = call.answererFeatures = kOurFeatures & ~kFeaturePipelined;
  return call;
}

TEST(CallDictionary, SmallFilesShareItWhenBothSidesHaveTheBit) {
  const std::vector<size_t> sizes = {3000, 12000, 7000, 30000, 2500};
  // One file at a time, each file's Start goes after the one before it is
  // stored, so every file after the first is preset by all before it (with
  // pipelined files only those already heard stored count).
  const uint16_t ours = kOurFeatures & ~kFeaturePipelined;
  const uint16_t older = ours & ~kFeatureCallDictionary;
  struct Case {
    const char* what;
    uint16_t caller, answerer;
    bool shared;
  } cases[] = {{"both of this program", ours, ours, true},
               {"an earlier answerer", ours, older, false},
               {"an earlier caller", older, ours, false}};
  for (const Case& c : cases) {
    Dirs dirs("dict");
    std::vector<Bytes> files;
    for (size_t i = 0; i < sizes.size(); ++i) {
      files.push_back(Invoices(sizes[i], uint32_t(i + 1)));
      WriteAll(dirs.outbox / ("inv" + std::to_string(i) + ".csv"), files.back());
    }
    Call call = PlainExtendedCall();
    call.callerFeatures = c.caller;
    call.answererFeatures = c.answerer;
    CallResult r = RunCall(dirs, call);
    ASSERT_EQ(r.delivered.size(), files.size()) << c.what;
    const std::vector<Stream> streams = StreamsSent(r.fromCaller);
    ASSERT_EQ(streams.size(), files.size()) << c.what;
    Bytes before;  // what the earlier files of the call carried
    for (size_t i = 0; i < files.size(); ++i) {
      SCOPED_TRACE(std::string(c.what) + ", file " + std::to_string(i));
      EXPECT_EQ(ReadAll(dirs.inbox / ("inv" + std::to_string(i) + ".csv")), files[i]);
      const Stream& s = streams[i];
      const bool preset = c.shared && i > 0;
      EXPECT_EQ(s.flags, preset ? 3 : 1);
      EXPECT_EQ(s.startLength, preset ? 16u : 12u) << "without the bit, the Start frame of before";
      // Named by the file before it, whose bytes end the dictionary (over 32 KB
      // of files by the last one: its tail spans two).
      if (preset) {
        EXPECT_EQ(s.start.dictionaryFile, streams[i - 1].start.file);
      }
      EXPECT_EQ(s.data, Deflated(files[i], preset ? Tail(before) : Bytes{}));
      before.insert(before.end(), files[i].begin(), files[i].end());
    }
  }
}

// A refused file carries nothing: the next file's dictionary is the bytes
// of the one stored before it, though the refused one was read to be hashed.
TEST(CallDictionary, ARefusedFileBetweenTwoIsNotInIt) {
  Dirs dirs("dict-refused");
  const Bytes first = Invoices(9000, 1), refused = Invoices(9000, 2), last = Invoices(6000, 3);
  WriteAll(dirs.outbox / "a.csv", first);
  WriteAll(dirs.outbox / "payload", refused);
  WriteAll(dirs.outbox / "b.csv", last);
  Call call = PlainExtendedCall();
  call.names = {"a.csv", "CON", "b.csv"};
  call.pathOf = [&](const std::string& name) { return (dirs.outbox / (name == "CON" ? "payload" : name)).string(); };
  CallResult r = RunCall(dirs, call);
  EXPECT_EQ(r.refused, std::vector<std::string>{"CON"});
  ASSERT_EQ(r.delivered, (std::vector<std::string>{"a.csv", "b.csv"}));
  EXPECT_EQ(ReadAll(dirs.inbox / "b.csv"), last);
  const std::vector<Stream> streams = StreamsSent(r.fromCaller);
  ASSERT_EQ(streams.size(), 2u);
  EXPECT_EQ(streams[1].flags, 3);
  EXPECT_EQ(streams[1].start.dictionaryFile, streams[0].start.file);
  EXPECT_EQ(streams[1].data, Deflated(last, first));
}

// A file whose call broke in the middle resumes in the next call as a
// stream of its own from the length held, preset with that call's
// dictionary: the files stored before it in the new call.
TEST(CallDictionary, AFileBrokenOffInTheMiddleResumesWithTheNextCallsDictionary) {
  Dirs dirs("dict-resume");
  const Bytes a = Invoices(8000, 1), b = Invoices(100000, 2), c = Invoices(5000, 3);
  WriteAll(dirs.outbox / "a.csv", a);
  WriteAll(dirs.outbox / "b.csv", b);
  Call call = PlainExtendedCall();
  // The line drops once the answerer has taken b's first two data frames
  // (b is the second stream).
  auto seen = std::make_shared<std::pair<int, uint32_t>>(0, 0);  // Start frames, b's Start number
  call.faults = [seen](const LineUnit& u, std::mt19937_64&) {
    ExtScanner scanner;
    scanner.Feed(u.bytes.data(), u.bytes.size());
    ExtFrame f;
    ExtAck ack;
    while (scanner.Next(f)) {
      if (u.direction == 0 && f.type == ExtType::Start && ++seen->first == 2) seen->second = f.seq;
      if (u.direction == 1 && seen->second && f.type == ExtType::Ack && DecodeAck(f.data, ack) &&
          ack.cumulative > seen->second + 2)
        return LineFault{LineFault::Cut};
    }
    return LineFault{};
  };
  CallResult broken = RunCall(dirs, call);
  ASSERT_EQ(broken.delivered, std::vector<std::string>{"a.csv"});
  ASSERT_EQ(broken.failed, std::vector<std::string>{"b.csv"});
  ASSERT_EQ(StreamsSent(broken.fromCaller).at(1).flags, 3) << "b went preset with a";
  const fs::path partial = dirs.inbox / kPartialDirName / PartialFileName("b.csv", int32_t(b.size()));
  const size_t held = ReadAll(partial).size();
  ASSERT_GT(held, 0u);
  ASSERT_LT(held, b.size());

  WriteAll(dirs.outbox / "c.csv", c);
  Call again = PlainExtendedCall();
  again.names = {"c.csv", "b.csv"};
  CallResult r = RunCall(dirs, again);
  ASSERT_EQ(r.delivered, (std::vector<std::string>{"c.csv", "b.csv"}));
  EXPECT_EQ(ReadAll(dirs.inbox / "b.csv"), b);
  EXPECT_FALSE(fs::exists(partial));
  const std::vector<Stream> streams = StreamsSent(r.fromCaller);
  ASSERT_EQ(streams.size(), 2u);
  EXPECT_EQ(streams[1].start.offset, int64_t(held));
  EXPECT_EQ(streams[1].flags, 3);
  EXPECT_EQ(streams[1].data, Deflated(Bytes(b.begin() + long(held), b.end()), c));
}

}  // namespace

// Pipelined, a file's dictionary ends with the newest file the sender has
// heard stored, while the receiver has stored up to a window of files
// more: it must still hold that one, or the file fails and the call ends.
TEST(CallDictionary, ManySmallFilesPipelinedAllGoInOneCall) {
  Dirs dirs("dict-pipelined");
  const size_t count = 3 * kMostDecided;
  std::vector<Bytes> files;
  for (size_t i = 0; i < count; ++i) {
    files.push_back(Invoices(300 + 40 * i, uint32_t(i + 1)));
    WriteAll(dirs.outbox / ("inv" + std::to_string(i) + ".csv"), files.back());
  }
  Call call = PlainExtendedCall();
  call.callerFeatures = call.answererFeatures = kOurFeatures;
  CallResult r = RunCall(dirs, call);
  ASSERT_EQ(r.delivered.size(), count);
  size_t preset = 0;
  for (const Stream& s : StreamsSent(r.fromCaller)) preset += s.start.dictionaryFile != 0;
  EXPECT_GT(preset, 0u) << "the later files use the files heard stored";
  for (size_t i = 0; i < count; ++i)
    EXPECT_EQ(ReadAll(dirs.inbox / ("inv" + std::to_string(i) + ".csv")), files[i]) << i;
}
