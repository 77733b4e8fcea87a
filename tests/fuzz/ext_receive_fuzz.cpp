// libFuzzer target: a hostile caller that speaks the extended transfer. It
// passes the identification with an agreement it shapes itself (the offer's
// features and frame size, whether its login confirms), then sends an
// arbitrary stream into the reception of files. Input:
//
//   0  1  the features its offer names
//   1  4  the largest frame data its offer names, little-endian
//   5  1  bit 0: its login leaves the confirmation out (the call stays basic);
//         bit 1: its password frame is marked as a secure call's handshake,
//         carrying (bit 2) a true first message of the call, or else the
//         script's first bytes as one; bit 3: that frame carries the mark
//         of a caller that pairs, bit 4 saying it holds the password's key
//         and the script's first 12 bytes as its two pair key ids
//   6  .  the rest of the line as a script of reads (fuzz_station.h)
//
// Beyond the basic target's checks: a file the inbox holds at the top is
// one a File frame of the stream described, by size and content hash. In a
// call both ways (feature bit 3) the station sends two files of its own
// meanwhile, as the answer thread does, the second named ahead (pipelined
// where bit 4 is agreed, its acknowledgements telling outcomes), and the
// stream's acknowledgements drive that.
#include <zlib.h>

#include <fstream>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "link/store/content_hash.h"
#include "link/ext/ext_frames.h"
#include "link/ext/ext_negotiation.h"
#include "link/store/partial_file.h"
#include "link/secure/secure_call.h"
#include "platform/files.h"
#include "platform/le_bytes.h"
#include "tests/fuzz/fuzz_station.h"

using namespace fuzz;

namespace {

constexpr size_t kPrefix = 6;
const Nonce kCallerNonce{1, 2, 3, 4, 5, 6, 7, 8};
// The password's key at a fuzzer's cost, not a line's.
constexpr ScryptCost kFuzzKeyCost{1u << 10, 1};
constexpr uint8_t kAnswererNonceByte = 0x5A;

// The block as the caller writes it: PutNegotiation always names our own
// frame size, a hostile caller names any.
void PutBlock(std::vector<uint8_t>& frame, NegotiationStage stage, uint16_t features, uint32_t maxData,
              const uint8_t* reserved = nullptr) {
  uint8_t* p = frame.data() + 9 + kNegotiationAt;
  std::memset(p, 0, kNegotiationSize);
  std::memcpy(p, "BrX1", 4);
  p[4] = stage;
  p[5] = 1;
  p[6] = uint8_t(features);
  p[7] = uint8_t(features >> 8);
  std::copy(kCallerNonce.begin(), kCallerNonce.end(), p + 8);
  if (stage != kOffer) std::memset(p + 16, kAnswererNonceByte, 8);
  WriteLe32(p + 24, maxData);
  if (reserved) std::memcpy(p + 28, reserved, 16);
  WriteLe32(p + 44, uint32_t(crc32(crc32(0L, Z_NULL, 0), p, 44)));
}

// The password frame of a secure call: the handshake's first message in
// the payload, the stage-5 mark behind it.
std::vector<uint8_t> HandshakeFrame(uint16_t features, bool trueMessage, const uint8_t* pairMark,
                                    const uint8_t* script, size_t n) {
  LinkFrame frame{};
  frame.kind = FRAME_PASSWORD;
  NoiseBytes message(script, script + std::min<size_t>(n, 48));
  if (trueMessage) {
    Negotiation agreed;
    agreed.caller = kCallerNonce;
    agreed.answerer.fill(kAnswererNonceByte);
    agreed.features = features;
    auto hs = StartHandshake(true, agreed, "l", "p", 1, kFuzzKeyCost);
    if (!hs || !hs->WriteMessage({}, message)) message.clear();
  }
  PutHandshakeMessage(frame, message);
  std::vector<uint8_t> f(frame.Bytes(), frame.Bytes() + FRAME_SIZE);
  PutBlock(f, kHandshake, features, kExtMaxData, pairMark);
  return f;
}

std::vector<uint8_t> Frame(uint8_t kind, const char* text) {
  std::vector<uint8_t> f(FRAME_SIZE, 0);
  f[1] = kind;
  std::strcpy(reinterpret_cast<char*>(f.data() + 9), text);
  return f;
}

// Size and content hash of every File frame the stream holds.
std::set<std::pair<int64_t, ContentHash>> DescribedFiles(const std::vector<uint8_t>& stream) {
  std::set<std::pair<int64_t, ContentHash>> files;
  ExtScanner scanner;
  scanner.Feed(stream.data(), stream.size());
  ExtFrame f;
  while (scanner.Next(f)) {
    if (f.type != ExtType::File || f.data.size() < 8 + 32) continue;
    ContentHash hash;
    std::copy_n(f.data.begin() + 8, hash.size(), hash.begin());
    files.emplace(int64_t(ReadLe64(f.data.data())), hash);
  }
  return files;
}

// The station's files for the caller, outside its directories (the checks
// below never meet them); sending never deletes them.
const fs::path& ReplyFile(int n) {
  static const fs::path paths[2] = {
      [] {
        fs::path p = FuzzRoot().parent_path() / ("ext-fuzz-reply-" + std::to_string(::getpid()) + ".bin");
        std::ofstream(p, std::ios::binary) << std::string(3000, 'r');
        return p;
      }(),
      [] {
        fs::path p = FuzzRoot().parent_path() / ("ext-fuzz-reply2-" + std::to_string(::getpid()) + ".bin");
        std::ofstream(p, std::ios::binary) << std::string(700, 's');
        return p;
      }()};
  return paths[n];
}

// Sends both files as the scheduler does: the second is named ahead when
// the link asks, and goes unless the first broke off.
void SendReplies(FuzzLink& link) {
  bool named = false;
  link.LookAhead([&named](std::string& path, std::string& name) {
    if (named) return false;
    named = true;
    path = ReplyFile(1).string();
    name = "reply2.bin";
    return true;
  });
  Sent reply = link.Send(ReplyFile(0).c_str(), "reply.bin").outcome;
  if (reply == Sent::Delivered || reply == Sent::Refused) reply = link.Send(ReplyFile(1).c_str(), "reply2.bin").outcome;
  link.LookAhead({});
  if (reply == Sent::Delivered || reply == Sent::Refused) link.SendNoMoreFiles();
}

bool HashOf(const fs::path& p, int64_t& size, ContentHash& hash) {
  auto file = OpenFile(p.c_str(), FileOpen::ReadExisting, FileShare::Read);
  return file && (size = file->Size()) >= 0 && HashFilePrefix(*file, size, hash);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < kPrefix) return 0;
  const uint16_t features = data[0];
  const uint32_t maxData = ReadLe32(data + 1);
  const bool confirms = !(data[5] & 1);
  const bool secure = data[5] & 2;

  std::vector<uint8_t> hello = Frame(FRAME_HELLO, ""), login = Frame(FRAME_LOGIN, "l");
  PutBlock(hello, kOffer, features, maxData);
  if (confirms) PutBlock(login, kConfirm, uint16_t(features & kOurFeatures), kExtMaxData);
  std::vector<uint8_t> script;
  for (const auto* f : {&hello, &login}) {
    script.push_back(0xFF);
    script.insert(script.end(), f->begin(), f->end());
  }
  script.push_back(0xFF);
  uint8_t pairMark[16] = {1, uint8_t((data[5] & 16) ? 3 : 2)};  // this program's cost
  std::memcpy(pairMark + 2, data + kPrefix, std::min<size_t>(12, size - kPrefix));
  const std::vector<uint8_t> password =
      secure ? HandshakeFrame(uint16_t(features & kOurFeatures), data[5] & 4, (data[5] & 8) ? pairMark : nullptr,
                              data + kPrefix, size - kPrefix)
             : Frame(FRAME_PASSWORD, "p");
  script.insert(script.end(), password.begin(), password.end());
  script.insert(script.end(), data + kPrefix, data + size);

  SteppedClock clock;
  FuzzLink link(clock);
  link.offer.extended = true;
  link.offer.passwordKeyCost = kFuzzKeyCost;
  link.offer.olderPasswordKeyCost = kFuzzKeyCost;
  link.offer.makeNonce = [](uint8_t* out, size_t n) { std::memset(out, kAnswererNonceByte, n); };
  // Once the call is basic (no confirmation, or the caller fell back),
  // basic headers may store what they like: only the content check stops.
  bool basic = false;
  link.onLog = [&basic](const char* text) {
    if (std::strcmp(text, "Протокол: базовый") == 0) basic = true;
  };
  auto port = std::make_unique<ScriptPort>(script.data(), script.size(), clock);
  std::vector<uint8_t> delivered;
  port->record = &delivered;
  link.AttachPort(std::move(port));

  Stations stations;
  int32_t index = -1;
  if (link.VerifyCaller(stations.records, 2, index)) {
    if (confirms && (features & kFeatureExtended) && !link.extended()) {
      std::fprintf(stderr, "a confirmed offer left the call basic\n");
      std::abort();
    }
    const char* inbox = stations.records[index].inboxDir;
    if (link.ReceiveAlongside(inbox)) SendReplies(link);
    link.ReceiveFiles(inbox);
  }

  const auto described = DescribedFiles(delivered);
  CheckAndClearInbox([&](const fs::directory_entry& e) {
    if (e.is_directory()) {
      if (e.path().filename() != kPartialDirName) Fault("a directory in the inbox", e.path());
      return;
    }
    if (basic) return;
    int64_t n = -1;
    ContentHash hash;
    if (!HashOf(e.path(), n, hash) || !described.count({n, hash}))
      Fault("a file no File frame described", e.path());
  });
  return 0;
}
