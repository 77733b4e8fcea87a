#include "link/ext_session.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <string>

#include "link/content_hash.h"
#include "link/ext_compress.h"
#include "link/ext_outgoing.h"
#include "link/file_to_send.h"
#include "link/lost_bytes.h"
#include "link/modem_link.h"
#include "link/secure_call.h"
#include "link/wire_bytes.h"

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
constexpr size_t kBasicFrame = FRAME_SIZE;

constexpr char kCarrierText[] = "NO CARRIER";
constexpr size_t kCarrierTextSize = sizeof kCarrierText - 1;
// The modem's word counts once nothing of the far station has come for a
// while after it (a file may hold the same text; our own frames come back
// from a modem in command mode): a few acknowledgements' time for the
// sender, the slowest line's largest frame for the receiver.
constexpr uint64_t kSenderAfterCarrierMs = 3'000;
constexpr uint64_t kReceiverAfterCarrierMs = 20'000;
constexpr uint64_t kQuietAfterCarrierMs = 500;
// A frame still waiting for its length after the line has been quiet this
// long was cut short.
constexpr uint64_t kQuietForCutFrameMs = 200;

}  // namespace

ExtSession::ExtSession(ModemLink& link, const Negotiation& agreed, bool answering,
                       std::unique_ptr<NoiseTransport> transport, std::string login)
    : link_(link),
      agreed_(agreed),
      answering_(answering),
      bothWays_((agreed.features & kFeatureBothWays) != 0),
      ownFlag_(bothWays_ && answering ? kExtFromAnswerer : 0),
      transport_(std::move(transport)),
      login_(std::move(login)),
      sender_([this](const std::vector<uint8_t>& b) { return WriteAll(b); }, agreed.peerMaxData) {
  if (transport_) sender_.seal = [this](ExtFrame& f) { Seal(f, f.seq); };
  if (bothWays_) sender_.CarryBothWays();
}

uint32_t ExtSession::Queue(ExtType type, uint8_t flags, std::vector<uint8_t> data) {
  return sender_.Send(type, uint8_t(flags | ownFlag_), std::move(data), Now());
}

namespace {

// Acknowledgements are numbered apart from the sequenced frames; their
// nonces have the top bit set, so the two never meet.
constexpr uint64_t kAckNonce = 1ull << 63;

NoiseBytes AssociatedData(const ExtFrame& f) {
  NoiseBytes ad(6);
  WireWriter(ad.data(), ad.size()).U8(uint8_t(f.type)).U8(f.flags).U32(f.seq);
  return ad;
}

uint64_t NonceOf(const ExtFrame& f) { return f.type == ExtType::Ack ? kAckNonce | f.seq : f.seq; }

}  // namespace

// The frame's data sealed under its type, flags and number; a sent frame
// that goes again goes as it was, under the same nonce.
void ExtSession::Seal(ExtFrame& f, uint64_t nonce) {
  NoiseBytes sealed;
  transport_->send.Seal(nonce, AssociatedData(f), f.data.data(), f.data.size(), sealed);
  f.data = std::move(sealed);
}

// False for a frame that does not open: changed, forged, or sealed under
// another key. An acknowledgement must be newer than the last one.
bool ExtSession::Open(ExtFrame& f) {
  if (!transport_) return f.type != ExtType::Refused;
  if (f.type == ExtType::Refused) {
    if (!opened_) wrongKey_ = true;
    return false;
  }
  NoiseBytes plain;
  if (!transport_->receive.Open(NonceOf(f), AssociatedData(f), f.data.data(), f.data.size(), plain)) {
    if (!opened_) wrongKey_ = true;
    return false;
  }
  if (f.type == ExtType::Ack) {
    if (f.seq <= lastAckIn_) return false;
    lastAckIn_ = f.seq;
  }
  if (std::string why; !opened_ && !RememberSecured(link_.programDirectory(), login_, why))
    link_.LogLine(("Защищённая связь не запомнена: " + why).c_str());
  opened_ = true;
  f.data = std::move(plain);
  return true;
}

ExtSession::~ExtSession() = default;

uint64_t ExtSession::Now() { return link_.clock().TickMs(); }

// Reads what arrives within `waitMs` (nothing waited for 0) and acts on
// every frame in it. False when nothing came.
bool ExtSession::Pump(uint32_t waitMs) {
  uint8_t buf[kReadChunk];
  // Bytes a write took in count as part of this read.
  if (!drained_) textInLastRead_ = false;
  int n = ReadSome(buf, sizeof buf, drained_ ? 0 : waitMs);
  const bool any = n > 0 || drained_;
  drained_ = false;
  if (n > 0)
    Take(buf, size_t(n));
  else if (!any && !QuietLineEndsSomething())
    return false;
  ActOnFrames();
  const uint64_t now = Now();
  CheckCarrier(now);
  KeepAcknowledging(now);
  return true;
}

// Every acknowledgement repeats what the receiver has to say of its file,
// so one lost costs a second at most. The end of the call is not repeated:
// both ways it would hold a second of our line in every few hundred bytes
// while our own files go, and a far side that missed it sends its end
// frame again, which is answered.
void ExtSession::KeepAcknowledging(uint64_t now) {
  if (!receiver_ || now - lastAckSentMs_ <= kKeepAliveMs) return;
  const ExtFileState state = receiver_->Ack().state;
  if (state != ExtFileState::None && state != ExtFileState::End) SendAck();
}

// Reads what has come without acting on it (a write is under way).
void ExtSession::DrainInput() {
  uint8_t buf[kReadChunk];
  int n = ReadSome(buf, sizeof buf, 0);
  if (n <= 0) return;
  Take(buf, size_t(n));
  drained_ = true;
}

// One read with time-outs of its own; the link's are back when it returns.
int ExtSession::ReadSome(uint8_t* buf, size_t size, uint32_t waitMs) {
  SerialPort* port = link_.port.get();
  if (!port) {
    gone_ = true;
    return 0;
  }
  const CommTimeouts saved = port->GetTimeouts();
  CommTimeouts t = saved;
  t.readInterval = waitMs == 0 ? kMaxDword : 5;
  t.readTotalMultiplier = 0;
  t.readTotalConstant = waitMs;
  port->SetTimeouts(t);
  int n = port->Read(buf, int(size));
  port->SetTimeouts(saved);
  return n;
}

// A line quiet since the modem's word is gone at once.
void ExtSession::CheckCarrier(uint64_t now) {
  if (!carrierTextMs_) return;
  const uint64_t limit = receiver_ || bothWays_ ? kReceiverAfterCarrierMs : kSenderAfterCarrierMs;
  if (now - carrierTextMs_ > limit || now - lastByteMs_ > kQuietAfterCarrierMs) gone_ = true;
}

void ExtSession::Take(const uint8_t* bytes, size_t n) {
  lastByteMs_ = Now();
  WatchForCarrierText(bytes, n);
  if (!scanner_.anyFrame() && firstBytes_.size() < kBasicFrame)
    firstBytes_.insert(firstBytes_.end(), bytes, bytes + std::min(n, kBasicFrame - firstBytes_.size()));
  scanner_.Feed(bytes, n);
}

// On a quiet line the modem's "NO CARRIER" counts, and a frame still
// waiting for its length was cut short. True when that freed a frame.
bool ExtSession::QuietLineEndsSomething() {
  const uint64_t now = Now();
  CheckCarrier(now);
  return now - lastByteMs_ >= kQuietForCutFrameMs && scanner_.DropCutFrame();
}

// Only the far station's own frames show the line is up. Both ways, frames
// of ours that came back were dropped before; one way, they are frames of
// the kind this side sends.
bool ExtSession::FromFarSide(const ExtFrame& f) const {
  return bothWays_ || (f.type == ExtType::Ack) != (receiver_ != nullptr);
}

void ExtSession::ActOnFrames() {
  ExtFrame f;
  while (scanner_.Next(f)) {
    if (bothWays_ && (f.flags & kExtFromAnswerer) == ownFlag_) continue;
    if (!Open(f)) continue;
    // And only one after the modem's word (a read may bring both, the
    // frame first).
    if (FromFarSide(f) && !textInLastRead_) carrierTextMs_ = 0;
    ++framesIn_;
    if (f.type == ExtType::Ack) {
      ExtAck ack;
      if (!DecodeAck(f.data, ack)) continue;
      sender_.OnAck(ack, Now());
      if (ack.state != ExtFileState::None) heard_ = ack;
    } else if (receiver_) {
      receiver_->OnFrame(std::move(f));
    } else {
      early_.push_back(std::move(f));  // came with the secure call's proof
    }
  }
  if (receiver_ && receiver_->ackDue) SendAck();
}

// Looks for the local modem's "NO CARRIER" across the ends of reads.
void ExtSession::WatchForCarrierText(const uint8_t* bytes, size_t n) {
  tail_.insert(tail_.end(), bytes, bytes + n);
  auto at = std::search(tail_.begin(), tail_.end(), kCarrierText, kCarrierText + kCarrierTextSize);
  if (at != tail_.end()) {
    textInLastRead_ = true;
    carrierTextMs_ = Now();
  }
  if (tail_.size() >= kCarrierTextSize) tail_.erase(tail_.begin(), tail_.end() - long(kCarrierTextSize - 1));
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
    // Both ways, what the far side sent while a long write waited for the
    // modem is taken in before the next piece goes.
    if (bothWays_) DrainInput();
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
  ExtFrame ack{ExtType::Ack, ownFlag_, uint32_t(++acksOut_), EncodeAck(receiver_->Ack())};
  if (transport_) Seal(ack, NonceOf(ack));
  WriteAll(EncodeExtFrame(ack));
}

// The sender's end of a broken line: the modem said the carrier is gone,
// or nothing sent has been answered for too long.
bool ExtSession::GaveUp() {
  if (gone_) {
    link_.LogLine("Нет несущей, передача прервана");
    return true;
  }
  // Our inbox failed us: the call ends, both ways resume at the next one.
  if (receiver_ && receiver_->Broken()) return true;
  return Now() - sender_.LastProgressMs() > kSenderPatienceMs;
}

// Waits for what the far side says of the file numbered `file`.
bool ExtSession::AwaitFileState(uint32_t file, ExtAck& state) {
  for (;;) {
    if (heard_.file == file && heard_.state != ExtFileState::None) {
      state = heard_;
      return true;
    }
    if (GaveUp()) return false;
    Pump(50);
    if (!sender_.Resend(Now())) return false;
  }
}

bool ExtSession::SendFile(const char* path, const char* name) {
  auto file = OpenFileToSend(link_, path, name);
  if (!file) return false;
  const int64_t size = link_.sentFile.size;
  ContentHash hash;
  if (!HashFilePrefix(*file, size, hash)) {
    link_.LogLine("Ошибка чтения файла");
    return false;
  }
  const size_t nameLength = std::strlen(name);
  std::vector<uint8_t> header(8 + hash.size() + nameLength);
  WireWriter(header.data(), header.size())
      .U64(uint64_t(size))
      .Bytes(hash.data(), hash.size())
      .Bytes(reinterpret_cast<const uint8_t*>(name), nameLength);
  const uint64_t resentBefore = sender_.ResentBytes();
  const uint32_t number = Queue(ExtType::File, 0, std::move(header));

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
  if (!ok && state.state != ExtFileState::Refused) sendFailed_ = true;
  return ok;
}

bool ExtSession::SendData(FileHandle& file, const char* name, int64_t size, int64_t offset,
                          bool compressed, uint32_t number) {
  std::vector<uint8_t> start(12);
  WireWriter(start.data(), start.size()).U32(number).U64(uint64_t(offset));
  Queue(ExtType::Start, compressed ? 1 : 0, std::move(start));

  ProgressReport report(link_.events, link_.clock(), name, size, offset, false);
  std::deque<std::pair<uint32_t, int64_t>> reached;  // frame, file position after it
  OutgoingStream stream(file, offset, size, compressed);
  for (;;) {
    while (!stream.Done() && sender_.HasRoom()) {
      std::vector<uint8_t> data;
      if (!stream.Next(sender_.FrameData(), data)) {
        link_.LogLine("Ошибка чтения файла");
        return false;
      }
      if (!data.empty()) reached.emplace_back(Queue(ExtType::Data, 0, std::move(data)), stream.Position());
    }
    Pump(!stream.Done() && sender_.HasRoom() ? 0 : 50);
    if (!sender_.Resend(Now())) return false;
    while (!reached.empty() && sender_.Acknowledged(reached.front().first)) {
      report.Reached(reached.front().second);
      reached.pop_front();
    }
    if (heard_.file == number && heard_.state == ExtFileState::Stored) break;
    if (heard_.file == number && heard_.state == ExtFileState::Failed) return false;
    if (GaveUp()) return false;
  }
  report.Reached(size);
  LogWindow(compressed);
  return true;
}

void ExtSession::LogWindow(bool compressed) {
  link_.LogLine(("Окно: " + std::to_string(sender_.LargestWindowFrames()) + " кадров, кадр: " +
                 std::to_string(sender_.LargestFrameData()) + " байт, сжатие: " + (compressed ? "да" : "нет"))
                    .c_str());
}

bool ExtSession::SendNoMore() {
  noMoreSeq_ = Queue(ExtType::NoMore, 0, {});
  const uint64_t from = Now();
  while (!gone_ && Now() - from < kNoMoreWaitMs) {
    if (NoMoreHeard()) return true;
    Pump(50);
    if (!sender_.Resend(Now())) return false;
  }
  return false;
}

// A caller that took our last confirmation for damage speaks the basic
// protocol: its first frame is a basic header or end frame, 256 bytes,
// where no extended frame is found.
bool ExtSession::FellBackToBasic() {
  if (!answering_ || scanner_.anyFrame() || firstBytes_.size() < kBasicFrame) return false;
  if (firstBytes_[1] != FRAME_FILE_HEADER && firstBytes_[1] != FRAME_NO_MORE) return false;
  std::memcpy(link_.frame.Bytes(), firstBytes_.data(), kBasicFrame);
  return true;
}

// `why` is logged when a file was in hand; `hangUp` ends the connection on
// the answerer's side (the caller's call thread hangs up itself).
// Both ways, a call that ends after the far side's end frame, with every
// file of ours answered, has lost at most the answer to our own end frame.
ExtSession::Received ExtSession::EndReceiving(Received how, const char* why, bool hangUp) {
  if (how == Received::Failed && bothWays_ && receiver_ && receiver_->NoMore() && noMoreSeq_ != 0 && !sendFailed_) {
    how = Received::Done;
    why = nullptr;
  }
  if (receiver_) receiver_->Abandon(why);
  receiver_.reset();
  if (hangUp && answering_) link_.HangUp();
  return how;
}

void ExtSession::SendProof() {
  ExtFrame proof{ExtType::Ack, ownFlag_, uint32_t(++acksOut_), EncodeAck(ExtAck{1, 0})};
  Seal(proof, NonceOf(proof));
  WriteAll(EncodeExtFrame(proof));
}

bool ExtSession::AwaitProof() {
  const uint64_t from = Now();
  while (!opened_ && !wrongKey_ && !gone_ && Now() - from < kInFilePatienceMs) Pump(100);
  return opened_;
}

void ExtSession::StartReceiving(const char* inboxDir) {
  if (receiver_) return;
  receiver_ = std::make_unique<ExtReceiver>(link_, inboxDir);
  for (auto& f : early_) receiver_->OnFrame(std::move(f));
  early_.clear();
}

bool ExtSession::ReceiveAlongside(const char* inboxDir) {
  if (!bothWays_) return false;
  StartReceiving(inboxDir);
  const uint64_t from = Now();
  while (answering_ && framesIn_ == 0 && !gone_ && !FellBackToBasic() && Now() - from < kInFilePatienceMs)
    Pump(100);
  return framesIn_ > 0 || !answering_;
}

// The far side has heard our end frame: acknowledged it, or answered it
// with the end of the call.
bool ExtSession::NoMoreHeard() const {
  return noMoreSeq_ != 0 && (sender_.Acknowledged(noMoreSeq_) ||
                             (heard_.file == noMoreSeq_ && heard_.state == ExtFileState::End));
}

// One way, the receiving side has nothing of its own to finish.
bool ExtSession::OwnFilesDone() const { return !bothWays_ || NoMoreHeard(); }

ExtSession::Received ExtSession::ReceiveFiles(const char* inboxDir) {
  StartReceiving(inboxDir);
  uint64_t lastFrameMs = Now(), framesSeen = framesIn_, farDoneMs = 0;
  for (;;) {
    if (FellBackToBasic()) {
      receiver_.reset();
      return Received::FellBack;
    }
    // Our sending broke off: the call ends here. A side that sent nothing
    // has nothing to send (the answerer says so once the caller has shown
    // it speaks the extended protocol).
    if (bothWays_ && sendFailed_) return EndReceiving(Received::Failed, "Разрыв связи...", true);
    if (bothWays_ && noMoreSeq_ == 0 && (framesIn_ > 0 || !answering_)) noMoreSeq_ = Queue(ExtType::NoMore, 0, {});
    Pump(100);
    const uint64_t now = Now();
    if (framesIn_ != framesSeen) {
      framesSeen = framesIn_;
      lastFrameMs = now;
    }
    if (receiver_->NoMore() && !farDoneMs) farDoneMs = now;
    // The answer to our end frame is waited for as SendNoMore waits.
    if (receiver_->NoMore() && (OwnFilesDone() || (noMoreSeq_ != 0 && now - farDoneMs > kNoMoreWaitMs))) {
      SendAck();
      return EndReceiving(Received::Done, nullptr, true);
    }
    if (receiver_->Broken()) return EndReceiving(Received::Failed, nullptr, true);
    if (wrongKey_) {
      link_.LogLine("Неверный пароль");
      return EndReceiving(Received::Failed, nullptr, true);
    }
    if (gone_) return EndReceiving(Received::Failed, "Разрыв связи...", true);
    if (bothWays_ && (!sender_.Resend(now) || (!OwnFilesDone() && now - sender_.LastProgressMs() > kSenderPatienceMs)))
      return EndReceiving(Received::Failed, "Разрыв связи...", true);
    if (receiver_->InFile() && now - lastFrameMs > kInFilePatienceMs)
      return EndReceiving(Received::Failed, "Разрыв связи...", true);
    if (!receiver_->InFile() && now - lastFrameMs > kBetweenFilesPatienceMs)
      return EndReceiving(Received::Failed, nullptr, false);
  }
}

}  // namespace brenko
