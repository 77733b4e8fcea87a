#include "link/ext/ext_session.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <optional>
#include <string>

#include "link/store/content_hash.h"
#include "link/ext/ext_outgoing.h"
#include "link/ext/file_frames.h"
#include "link/store/file_to_send.h"
#include "link/call/lost_bytes.h"
#include "link/call/wire_bytes.h"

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
// The answerer's last answer may not have arrived: it answers what comes
// until the caller hangs up, or the line stays this quiet.
constexpr uint64_t kLastAnswerQuietMs = 10'000;
constexpr size_t kBasicFrame = FRAME_SIZE;

// A frame still waiting for its length after the line has been quiet this
// long was cut short.
constexpr uint64_t kQuietForCutFrameMs = 200;

}  // namespace

// One of our files in flight: from its announcement until SendFile hands
// its outcome over.
struct ExtSession::Outgoing {
  std::string path, name;
  SendResult result;  // the file as opened
  FileHandle* file = nullptr;
  int64_t size = 0;
  ContentHash hash{};
  uint32_t number = 0;  // its File frame; none when it never went
  ExtAck heard{};       // the last the far side told of it
  bool compressed = false;
  std::unique_ptr<OutgoingStream> stream;  // once its data goes
  std::deque<std::pair<uint32_t, int64_t>> reached;  // frame, file position after it
  std::optional<ProgressReport> report;
  bool readFailed = false;
  uint64_t resentBefore = 0;

  bool Decided() const {
    return heard.state == ExtFileState::Stored || heard.state == ExtFileState::Refused ||
           heard.state == ExtFileState::Failed;
  }
};

ExtSession::ExtSession(CallContext& call, const Negotiation& agreed, bool answering,
                       std::unique_ptr<FrameSealer> sealer, std::function<void()> secured)
    : call_(call),
      agreed_(agreed),
      answering_(answering),
      bothWays_((agreed.features & kFeatureBothWays) != 0),
      pipelined_((agreed.features & kFeaturePipelined) != 0),
      ownFlag_(bothWays_ && answering ? kExtFromAnswerer : 0),
      sealed_(std::move(sealer), std::move(secured)),
      sender_([this](const std::vector<uint8_t>& b) { return WriteAll(b); }, agreed.peerMaxData) {
  if (sealed_.secure()) sender_.seal = [this](ExtFrame& f) { sealed_.Seal(f); };
  if (bothWays_) sender_.CarryBothWays(call.connectRate());
}

uint32_t ExtSession::Queue(ExtType type, uint8_t flags, std::vector<uint8_t> data) {
  return sender_.Send(type, uint8_t(flags | ownFlag_), std::move(data), Now());
}

ExtSession::~ExtSession() = default;

uint64_t ExtSession::Now() { return call_.clock().TickMs(); }

// Reads what arrives within `waitMs` (nothing waited for 0) and acts on
// every frame in it. False when nothing came.
bool ExtSession::Pump(uint32_t waitMs) {
  uint8_t buf[kReadChunk];
  // Bytes a write took in count as part of this read.
  if (!drained_) carrier_.NewRead();
  int n = ReadSome(buf, sizeof buf, drained_ ? 0 : waitMs);
  sender_.Tick(Now());  // the pace's clock, for the frames this lets go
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
// Where the port can pause for input, the wait is that pause and the read
// takes what is there: a timed read under Wine neither ends at its total
// time-out on a quiet line nor before its buffer fills on a busy one.
int ExtSession::ReadSome(uint8_t* buf, size_t size, uint32_t waitMs) {
  SerialPort* port = call_.stream();
  if (!port || port->LineDropped()) {
    carrier_.Lost();
    return 0;
  }
  if (waitMs > 0 && port->PauseForInput(int(waitMs))) waitMs = 0;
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

void ExtSession::CheckCarrier(uint64_t now) { carrier_.Check(now, receiver_ || bothWays_); }

void ExtSession::Take(const uint8_t* bytes, size_t n) {
  carrier_.Took(bytes, n, Now());
  if (!scanner_.anyFrame() && firstBytes_.size() < kBasicFrame)
    firstBytes_.insert(firstBytes_.end(), bytes, bytes + std::min(n, kBasicFrame - firstBytes_.size()));
  scanner_.Feed(bytes, n);
}

// On a quiet line the modem's "NO CARRIER" counts, and a frame still
// waiting for its length was cut short. True when that freed a frame.
bool ExtSession::QuietLineEndsSomething() {
  const uint64_t now = Now();
  CheckCarrier(now);
  return now - carrier_.lastByteMs() >= kQuietForCutFrameMs && scanner_.DropCutFrame();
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
    if (!sealed_.Open(f)) continue;
    // And only one after the modem's word (a read may bring both, the
    // frame first).
    if (FromFarSide(f)) carrier_.FarSideHeard();
    ++framesIn_;
    if (f.type == ExtType::Ack) {
      ExtAck ack;
      if (!DecodeAck(f.data, ack, pipelined_)) continue;
      sender_.OnAck(ack, Now());
      if (ack.state != ExtFileState::None) heard_ = ack;
      Hear(ack);
    } else if (receiver_) {
      receiver_->OnFrame(std::move(f));
      if (receiver_->NoMore()) sender_.FarSideDone();
    } else {
      early_.push_back(std::move(f));  // came with the secure call's proof
    }
  }
  if (receiver_ && receiver_->ackDue) SendAck();
}

// The port may take less than asked (its write time-out runs out while the
// modem's buffer is full): the rest goes after it, until it stalls for good.
bool ExtSession::WriteAll(const std::vector<uint8_t>& bytes) {
  SerialPort* port = call_.stream();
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
    // A line that has dropped (a network port whose connection went) takes
    // nothing more: the call ends as on a lost carrier, not after the stall.
    if (port->LineDropped()) {
      carrier_.Lost();
      return false;
    }
    if (Now() - lastMove > kWriteStallMs) return false;
    call_.clock().SleepMs(5);
  }
  return true;
}

void ExtSession::SendAck() {
  receiver_->ackDue = false;
  lastAckSentMs_ = Now();
  ExtFrame ack{ExtType::Ack, ownFlag_, uint32_t(++acksOut_), EncodeAck(receiver_->Ack(), pipelined_)};
  if (sealed_.secure()) sealed_.Seal(ack);
  const std::vector<uint8_t> wire = EncodeExtFrame(ack);
  sender_.WroteAck(wire.size(), lastAckSentMs_);
  WriteAll(wire);
}

// The sender's end of a broken line: the modem said the carrier is gone,
// or nothing sent has been answered for too long.
bool ExtSession::GaveUp() {
  if (carrier_.gone()) {
    call_.LogLine("Нет несущей, передача прервана");
    return true;
  }
  // Our inbox failed us: the call ends, both ways resume at the next one.
  if (receiver_ && receiver_->Broken()) return true;
  return Now() - sender_.LastProgressMs() > kSenderPatienceMs;
}

// A resend that could not be written: the sending breaks off here, and when
// the line has dropped the log says so as for a lost carrier.
bool ExtSession::BrokeOff() {
  if (carrier_.gone()) call_.LogLine("Нет несущей, передача прервана");
  return false;
}

// None: the scheduler asks for no more files, and those named ahead go
// unanswered (their files are let go, and stay for a later call).
void ExtSession::LookAhead(NextFile next) {
  lookAhead_ = std::move(next);
  noneAhead_ = false;
  if (!lookAhead_) outgoing_.clear();
}

// Opens the file and queues its announcement; one that cannot go keeps
// the reason in its result.
std::unique_ptr<ExtSession::Outgoing> ExtSession::Announce(const char* path, const char* name) {
  auto o = std::make_unique<Outgoing>();
  o->path = path;
  o->name = name;
  o->file = OpenFileToSend(call_, path, name, o->result);
  if (!o->file) return o;
  o->result.outcome = Sent::BrokeOff;
  o->size = o->result.file.size;
  if (!HashFilePrefix(*o->file, o->size, o->hash)) {
    call_.LogLine("Ошибка чтения файла");
    o->file = nullptr;
    return o;
  }
  o->resentBefore = sender_.ResentBytes();
  o->number = Queue(ExtType::File, 0, EncodeFileAnnouncement({o->size, o->hash, name}));
  return o;
}

void ExtSession::StartData(Outgoing& o, int64_t offset) {
  const StreamPlan plan = PlanStream(*o.file, offset, o.size, agreed_.features, sentDictionary_);
  o.compressed = plan.compressed;
  Queue(ExtType::Start, plan.StartFlags(), EncodeDataStart({o.number, offset, plan.dictionaryFile}));
  o.stream = std::make_unique<OutgoingStream>(*o.file, offset, o.size, plan);
  o.report.emplace(call_.events(), call_.clock(), o.name, o.size, offset, false);
}

// Resumed only where what the far side holds is this file's start.
int64_t ExtSession::ResumeOffset(Outgoing& o) {
  const ExtAck& state = o.heard;
  ContentHash ours;
  if (state.held > 0 && state.held <= o.size && HashFilePrefix(*o.file, state.held, ours) &&
      ours == state.heldHash)
    return state.held;
  return 0;
}

// What the far side says of our files: the file state of the one it is
// at, and, pipelined, the outcomes of the latest ones. An outcome stays
// (an acknowledgement that arrives late may tell an older state).
void ExtSession::Hear(const ExtAck& ack) {
  for (auto& o : outgoing_) {
    if (o->Decided()) continue;
    if (ack.state != ExtFileState::None && o->number == ack.file) o->heard = ack;
    for (const auto& [file, state] : ack.decided)
      if (o->number == file) o->heard.state = state;
  }
}

// Fills the window with the data of the file announced last, and,
// pipelined, announces the next file as soon as that one's data is all
// out. A file already decided (found whole, or refused) sends no more.
void ExtSession::FeedWindow() {
  while (sender_.HasRoom()) {
    Outgoing& tail = *outgoing_.back();
    if (tail.readFailed || !tail.stream) return;
    if (!tail.stream->Done() && !tail.Decided()) {
      std::vector<uint8_t> data;
      if (!tail.stream->Next(sender_.FrameData(), data)) {
        call_.LogLine("Ошибка чтения файла");
        tail.readFailed = true;
        return;
      }
      if (!data.empty()) tail.reached.emplace_back(Queue(ExtType::Data, 0, std::move(data)), tail.stream->Position());
      continue;
    }
    if (!AnnounceAhead()) return;
  }
}

// The next file the scheduler names goes at once, from its start: waiting
// for what the far side holds of it would cost a round trip a file (only
// the first file of a run resumes). No more files are in flight than an
// acknowledgement has outcomes for. Once it names none, the end frame goes
// right behind the last file's data: the far side can end the call as soon
// as that file is in, a round trip sooner, and the end frame waits behind
// nothing this side writes later.
bool ExtSession::AnnounceAhead() {
  if (!pipelined_ || !lookAhead_ || noneAhead_ || outgoing_.size() >= kMostDecided) return false;
  std::string path, name;
  if (!lookAhead_(path, name)) {
    noneAhead_ = true;
    if (noMoreSeq_ == 0) noMoreSeq_ = Queue(ExtType::NoMore, 0, {});
    return false;
  }
  std::unique_ptr<Outgoing> o = Announce(path.c_str(), name.c_str());
  const bool went = o->number != 0;
  if (went) StartData(*o, 0);
  outgoing_.push_back(std::move(o));
  return went;
}

void ExtSession::ReportProgress() {
  for (auto& o : outgoing_)
    while (!o->reached.empty() && sender_.Acknowledged(o->reached.front().first)) {
      o->report->Reached(o->reached.front().second);
      o->reached.pop_front();
    }
}

// Sends until the far side decides on `head`: true once it has (stored,
// refused or failed).
bool ExtSession::AwaitOutcome(Outgoing& head) {
  for (;;) {
    if (head.heard.state == ExtFileState::Holds && !head.stream) StartData(head, ResumeOffset(head));
    FeedWindow();
    if (head.readFailed) return false;
    if (head.Decided()) return true;
    if (GaveUp()) return false;
    Pump(50);
    if (!sender_.Resend(Now())) return BrokeOff();
    ReportProgress();
  }
}

SendResult ExtSession::SendFile(const char* path, const char* name) {
  // Named ahead, but the scheduler chose another: those go unanswered.
  if (!outgoing_.empty() && (outgoing_.front()->path != path || outgoing_.front()->name != name)) outgoing_.clear();
  if (outgoing_.empty()) {
    noneAhead_ = false;
    outgoing_.push_back(Announce(path, name));
  }
  Outgoing& first = *outgoing_.front();
  const bool decided = first.number != 0 && AwaitOutcome(first);
  std::unique_ptr<Outgoing> head = std::move(outgoing_.front());
  outgoing_.pop_front();
  SendResult result = std::move(head->result);
  if (head->number == 0) return result;
  const ExtFileState state = decided ? head->heard.state : ExtFileState::None;
  if (state == ExtFileState::Stored) {
    result.outcome = Sent::Delivered;
    if (head->stream) {
      head->report->Reached(head->size);
      // Outcomes are handed over in the files' order, as the dictionary
      // takes them.
      if (agreed_.features & kFeatureCallDictionary) sentDictionary_.Add(head->number, head->stream->Carried());
      LogWindow(head->compressed);
    }
  } else if (state == ExtFileState::Refused) {
    result.outcome = Sent::Refused;
    call_.LogLine("Файл отклонен принимающей станцией");
  } else {
    sendFailed_ = true;
  }
  call_.LogLine(LostBytesText(int64_t(sender_.ResentBytes() - head->resentBefore)).c_str());
  return result;
}

void ExtSession::LogWindow(bool compressed) {
  call_.LogLine(("Окно: " + std::to_string(sender_.LargestWindowFrames()) + " кадров, кадр: " +
                 std::to_string(sender_.LargestFrameData()) + " байт, сжатие: " + (compressed ? "да" : "нет"))
                    .c_str());
}

bool ExtSession::SendNoMore() {
  outgoing_.clear();  // named ahead, never asked for: their files stay
  if (noMoreSeq_ == 0) noMoreSeq_ = Queue(ExtType::NoMore, 0, {});
  const uint64_t from = Now();
  while (!carrier_.gone() && Now() - from < kNoMoreWaitMs) {
    if (NoMoreHeard()) return true;
    Pump(50);
    if (!sender_.Resend(Now())) return BrokeOff();
  }
  return false;
}

// A caller that took our last confirmation for damage speaks the basic
// protocol: its first frame is a basic header or end frame, 256 bytes,
// where no extended frame is found.
bool ExtSession::FellBackToBasic() {
  if (!answering_ || scanner_.anyFrame() || firstBytes_.size() < kBasicFrame) return false;
  return firstBytes_[1] == FRAME_FILE_HEADER || firstBytes_[1] == FRAME_NO_MORE;
}

// `why` is logged when a file was in hand; `hangUp` ends the connection on
// the answerer's side (the caller's call thread hangs up itself).
// Both ways, a call that ends after the far side's end frame, with every
// file of ours answered, has lost at most the answer to our own end frame.
Received ExtSession::EndReceiving(Received how, const char* why, bool hangUp) {
  if (how == Received::Failed && bothWays_ && receiver_ && receiver_->NoMore() && noMoreSeq_ != 0 && !sendFailed_) {
    how = Received::Done;
    why = nullptr;
  }
  if (receiver_) receiver_->Abandon(why);
  receiver_.reset();
  if (hangUp && answering_) call_.HangUp();
  return how;
}

void ExtSession::SendProof() {
  ExtFrame proof{ExtType::Ack, ownFlag_, uint32_t(++acksOut_), EncodeAck(ExtAck{1, 0}, pipelined_)};
  sealed_.Seal(proof);
  WriteAll(EncodeExtFrame(proof));
}

bool ExtSession::AwaitProof() {
  const uint64_t from = Now();
  while (!sealed_.opened() && !sealed_.wrongKey() && !carrier_.gone() && Now() - from < kInFilePatienceMs) Pump(100);
  return sealed_.opened();
}

void ExtSession::StartReceiving(const char* inboxDir) {
  if (receiver_) return;
  receiver_ = std::make_unique<ExtReceiver>(call_, inboxDir, pipelined_);
  for (auto& f : early_) receiver_->OnFrame(std::move(f));
  early_.clear();
  // A file's head that came with the proof is answered now: its sender
  // waits for that answer, and nothing else may come to prompt one.
  if (receiver_->ackDue) SendAck();
}

bool ExtSession::ReceiveAlongside(const char* inboxDir) {
  if (!bothWays_) return false;
  StartReceiving(inboxDir);
  const uint64_t from = Now();
  while (answering_ && framesIn_ == 0 && !carrier_.gone() && !FellBackToBasic() && Now() - from < kInFilePatienceMs)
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

// On a line that damages bytes the answer that told the caller its last
// file is stored may be lost: the caller sends that file's frames again
// and would wait in vain, with the file in our inbox. Every frame that
// comes is answered (once more telling the file stored) until the caller,
// which has heard all it waits for, hangs up; a line with no byte on it
// for a while (a damaged frame is still the caller's) ends the wait as well.
// The modem's word ends it at once: the line is not read once it is dead
// (under Wine a read of a pseudo-terminal whose call has ended may never
// return).
void ExtSession::AnswerUntilHungUp() {
  const uint64_t from = Now();
  while (!carrier_.gone() && !carrier_.told() && Now() - std::max(from, carrier_.lastByteMs()) < kLastAnswerQuietMs)
    Pump(100);
}

Received ExtSession::ReceiveFiles(const char* inboxDir) {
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
      if (answering_) AnswerUntilHungUp();
      return EndReceiving(Received::Done, nullptr, true);
    }
    if (receiver_->Broken()) return EndReceiving(Received::Failed, nullptr, true);
    if (sealed_.wrongKey()) {
      call_.LogLine("Неверный пароль");
      return EndReceiving(Received::Failed, nullptr, true);
    }
    if (carrier_.gone()) return EndReceiving(Received::Failed, "Разрыв связи...", true);
    if (bothWays_ && (!sender_.Resend(now) || (!OwnFilesDone() && now - sender_.LastProgressMs() > kSenderPatienceMs)))
      return EndReceiving(Received::Failed, "Разрыв связи...", true);
    if (receiver_->InFile() && now - lastFrameMs > kInFilePatienceMs)
      return EndReceiving(Received::Failed, "Разрыв связи...", true);
    if (!receiver_->InFile() && now - lastFrameMs > kBetweenFilesPatienceMs)
      return EndReceiving(Received::Failed, nullptr, false);
  }
}

}  // namespace brenko
