#include "link/ext_session.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <string>

#include "link/content_hash.h"
#include "link/ext_compress.h"
#include "link/lost_bytes.h"
#include "link/modem_link.h"
#include "platform/le_bytes.h"

namespace brenko {

namespace {

constexpr uint32_t kMaxDword = 0xFFFFFFFFu;
constexpr size_t kReadChunk = 4096;
// The sender gives up when nothing it sent is acknowledged for this long;
// the receiver, when no frame comes within a file, or between files.
constexpr uint64_t kSenderPatienceMs = 90'000;
constexpr uint64_t kInFilePatienceMs = 60'000;
constexpr uint64_t kBetweenFilesPatienceMs = 300'000;
constexpr uint64_t kWriteStallMs = 30'000;
constexpr uint64_t kKeepAliveMs = 1'000;
constexpr uint64_t kNoMoreWaitMs = 15'000;
constexpr size_t kMaxSentName = PAYLOAD_SIZE - 1;
constexpr size_t kBasicFrame = FRAME_SIZE;

bool HasCarrierText(const std::vector<uint8_t>& junk) {
  static const char kText[] = "NO CARRIER";
  return std::search(junk.begin(), junk.end(), kText, kText + sizeof kText - 1) != junk.end();
}

}  // namespace

ExtSession::ExtSession(ModemLink& link, const Negotiation& agreed)
    : link_(link),
      agreed_(agreed),
      sender_([this](const std::vector<uint8_t>& b) { return WriteAll(b); }, agreed.peerMaxData) {}

ExtSession::~ExtSession() = default;

uint64_t ExtSession::Now() { return link_.clock().TickMs(); }

// Reads what arrives within `waitMs` (nothing waited for 0) and acts on
// every frame in it. The link's own time-outs are back when it returns.
bool ExtSession::Pump(uint32_t waitMs) {
  SerialPort* port = link_.port.get();
  if (!port) {
    gone_ = true;
    return false;
  }
  const CommTimeouts saved = port->GetTimeouts();
  CommTimeouts t = saved;
  t.readInterval = waitMs == 0 ? kMaxDword : 5;
  t.readTotalMultiplier = 0;
  t.readTotalConstant = waitMs;
  port->SetTimeouts(t);
  uint8_t buf[kReadChunk];
  int n = port->Read(buf, int(sizeof buf));
  port->SetTimeouts(saved);
  if (n <= 0) return false;
  if (!scanner_.anyFrame() && firstBytes_.size() < kBasicFrame)
    firstBytes_.insert(firstBytes_.end(), buf, buf + std::min<size_t>(size_t(n), kBasicFrame - firstBytes_.size()));
  scanner_.Feed(buf, size_t(n));
  ExtFrame f;
  while (scanner_.Next(f)) {
    ++framesIn_;
    if (f.type == ExtType::Ack) {
      ExtAck ack;
      if (!DecodeAck(f.data, ack)) continue;
      sender_.OnAck(ack, Now());
      if (ack.state != ExtFileState::None) heard_ = ack;
    } else if (receiver_) {
      receiver_->OnFrame(std::move(f));
    }
  }
  if (HasCarrierText(scanner_.recentJunk())) gone_ = true;
  if (receiver_ && receiver_->ackDue) SendAck();
  return true;
}

// The port may take less than asked (its write time-out runs out while the
// modem's buffer is full): the rest goes after it, until it stalls for good.
bool ExtSession::WriteAll(const std::vector<uint8_t>& bytes) {
  SerialPort* port = link_.port.get();
  if (!port) return false;
  size_t done = 0;
  uint64_t lastMove = Now();
  while (done < bytes.size()) {
    int w = port->Write(bytes.data() + done, int(bytes.size() - done));
    if (w > 0) {
      done += size_t(w);
      lastMove = Now();
      continue;
    }
    if (Now() - lastMove > kWriteStallMs) return false;
    link_.clock().SleepMs(5);
  }
  return true;
}

void ExtSession::SendAck() {
  receiver_->ackDue = false;
  lastAckSentMs_ = Now();
  ExtFrame ack{ExtType::Ack, 0, 0, EncodeAck(receiver_->Ack())};
  WriteAll(EncodeExtFrame(ack));
}

// Waits for what the far side says of the file numbered `file`.
bool ExtSession::AwaitFileState(uint32_t file, ExtAck& state) {
  for (;;) {
    if (heard_.file == file && heard_.state != ExtFileState::None) {
      state = heard_;
      return true;
    }
    if (gone_ || Now() - sender_.LastProgressMs() > kSenderPatienceMs) return false;
    Pump(50);
    if (!sender_.Resend(Now())) return false;
  }
}

bool ExtSession::SendFile(const char* path, const char* name) {
  link_.headerRefused = false;
  if (strnlen(name, kMaxSentName + 1) > kMaxSentName) {
    link_.LogLine(("Слишком длинное имя файла: " + std::string(name)).c_str());
    return false;
  }
  link_.sentFile = FileIdentity{};
  auto file = OpenFile(path, FileOpen::ReadExisting, FileShare::None);
  if (!file || !file->Identify(link_.sentFile)) {
    link_.LogLine(("Ошибка открытия файла " + std::string(path)).c_str());
    return false;
  }
  const int64_t size = link_.sentFile.size;
  if (size < 0 || size > INT32_MAX) {
    link_.LogLine(("Файл слишком велик для передачи: " + std::string(path)).c_str());
    return false;
  }
  ContentHash hash;
  if (!HashFilePrefix(*file, size, hash)) {
    link_.LogLine("Ошибка чтения файла");
    return false;
  }
  std::vector<uint8_t> header(8 + hash.size());
  WriteLe64(header.data(), uint64_t(size));
  std::copy(hash.begin(), hash.end(), header.begin() + 8);
  header.insert(header.end(), name, name + std::strlen(name));
  const uint64_t resentBefore = sender_.ResentBytes();
  const uint32_t number = sender_.Send(ExtType::File, 0, std::move(header), Now());

  bool ok = false;
  ExtAck state;
  if (AwaitFileState(number, state)) {
    switch (state.state) {
      case ExtFileState::Stored: ok = true; break;
      case ExtFileState::Refused:
        link_.headerRefused = true;
        link_.LogLine("Файл отклонен принимающей станцией");
        break;
      case ExtFileState::Holds: {
        // Resumed only where what the far side holds is this file's start.
        int64_t offset = 0;
        ContentHash ours;
        if (state.held > 0 && state.held <= size && HashFilePrefix(*file, state.held, ours) &&
            ours == state.heldHash)
          offset = state.held;
        bool compressed = (agreed_.features & kFeatureZlib) && WorthCompressing(*file, offset, size);
        ok = SendData(*file, name, size, offset, compressed, number);
        break;
      }
      default: break;
    }
  }
  LogLostByteCount(link_, int64_t(sender_.ResentBytes() - resentBefore));
  return ok;
}

bool ExtSession::SendData(FileHandle& file, const char* name, int64_t size, int64_t offset,
                          bool compressed, uint32_t number) {
  std::vector<uint8_t> start(12);
  WriteLe32(start.data(), number);
  WriteLe64(start.data() + 4, uint64_t(offset));
  sender_.Send(ExtType::Start, compressed ? 1 : 0, std::move(start), Now());

  ProgressReport report(link_.events, link_.clock(), name, size, offset, false);
  std::deque<std::pair<uint32_t, int64_t>> reached;  // frame, file position after it
  std::unique_ptr<Deflater> deflater;
  if (compressed) deflater = std::make_unique<Deflater>();
  std::vector<uint8_t> pending, chunk;
  int64_t pos = offset;
  bool allQueued = false;
  for (;;) {
    while (!allQueued && sender_.HasRoom()) {
      const size_t want = sender_.FrameData();
      while (pos < size && (!compressed || pending.size() < want)) {
        chunk.resize(size_t(std::min<int64_t>(int64_t(compressed ? 16384 : want), size - pos)));
        int n = file.Seek(pos) ? file.Read(chunk.data(), int(chunk.size())) : -1;
        if (n <= 0) {
          link_.LogLine("Ошибка чтения файла");
          return false;
        }
        pos += n;
        if (compressed)
          deflater->Add(chunk.data(), size_t(n), pos == size, pending);
        else
          pending.insert(pending.end(), chunk.begin(), chunk.begin() + n);
        if (!compressed) break;
      }
      const size_t take = std::min(want, pending.size());
      std::vector<uint8_t> data(pending.begin(), pending.begin() + long(take));
      pending.erase(pending.begin(), pending.begin() + long(take));
      if (!data.empty()) reached.emplace_back(sender_.Send(ExtType::Data, 0, std::move(data), Now()), pos);
      allQueued = pos == size && pending.empty();
    }
    Pump(!allQueued && sender_.HasRoom() ? 0 : 50);
    if (!sender_.Resend(Now())) return false;
    while (!reached.empty() && sender_.Acknowledged(reached.front().first)) {
      report.Reached(reached.front().second);
      reached.pop_front();
    }
    if (heard_.file == number && heard_.state == ExtFileState::Stored) break;
    if (heard_.file == number && heard_.state == ExtFileState::Failed) return false;
    if (gone_ || Now() - sender_.LastProgressMs() > kSenderPatienceMs) return false;
  }
  report.Reached(size);
  const size_t frame = sender_.LargestFrameData();
  link_.LogLine(("Окно: " + std::to_string(sender_.LargestWindowFrames()) + " кадров, кадр: " +
                 std::to_string(frame) + " байт, сжатие: " + (compressed ? "да" : "нет"))
                    .c_str());
  return true;
}

bool ExtSession::SendNoMore() {
  const uint32_t number = sender_.Send(ExtType::NoMore, 0, {}, Now());
  const uint64_t from = Now();
  while (!gone_ && Now() - from < kNoMoreWaitMs) {
    if (sender_.Acknowledged(number) || (heard_.file == number && heard_.state == ExtFileState::End))
      return true;
    Pump(50);
    if (!sender_.Resend(Now())) return false;
  }
  return false;
}

// A caller that took our last confirmation for damage speaks the basic
// protocol: its first frame is a basic header or end frame, 256 bytes,
// where no extended frame is found.
bool ExtSession::FellBackToBasic() {
  if (scanner_.anyFrame() || firstBytes_.size() < kBasicFrame) return false;
  if (firstBytes_[1] != FRAME_FILE_HEADER && firstBytes_[1] != FRAME_NO_MORE) return false;
  std::memcpy(link_.frame.Bytes(), firstBytes_.data(), kBasicFrame);
  return true;
}

// `why` is logged when a file was in hand; `hangUp` ends the connection.
ExtSession::Received ExtSession::EndReceiving(Received how, const char* why, bool hangUp) {
  if (receiver_) receiver_->Abandon(why);
  receiver_.reset();
  if (hangUp) link_.HangUp();
  return how;
}

ExtSession::Received ExtSession::ReceiveFiles(const char* inboxDir) {
  receiver_ = std::make_unique<ExtReceiver>(link_, inboxDir);
  uint64_t lastFrameMs = Now(), framesSeen = framesIn_;
  for (;;) {
    Pump(100);
    const uint64_t now = Now();
    if (framesIn_ != framesSeen) {
      framesSeen = framesIn_;
      lastFrameMs = now;
    }
    if (FellBackToBasic()) {
      receiver_.reset();
      return Received::FellBack;
    }
    if (receiver_->NoMore()) {
      SendAck();
      return EndReceiving(Received::Done, nullptr, true);
    }
    if (receiver_->Broken()) return EndReceiving(Received::Failed, nullptr, true);
    if (gone_) return EndReceiving(Received::Failed, "Разрыв связи...", true);
    if (now - lastAckSentMs_ > kKeepAliveMs && receiver_->Ack().state != ExtFileState::None) SendAck();
    if (receiver_->InFile() && now - lastFrameMs > kInFilePatienceMs)
      return EndReceiving(Received::Failed, "Разрыв связи...", true);
    if (!receiver_->InFile() && now - lastFrameMs > kBetweenFilesPatienceMs)
      return EndReceiving(Received::Failed, nullptr, false);
  }
}

}  // namespace brenko
