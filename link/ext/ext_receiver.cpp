/*
 * Turns frames that may come early, twice or not at all into files in the inbox. OnFrame restores
 * the order and passes each frame in turn to a handler: a file header opens or resumes a partial
 * file, a start frame fixes the offset and the compression, and data frames append until the size
 * is reached and the hash decides. Each handler leaves its result in one reply, which Ack combines
 * with the state of the sequence. The partial file is changed under the call's storing lock, and
 * the stop callback must be cleared before the file object goes.
 */
#include "link/ext/ext_receiver.h"

#include <mutex>
#include <vector>

#include "link/store/inbox_names.h"
#include "link/store/inbox_refusal.h"
#include "link/call/lost_bytes.h"
#include "link/call/call_context.h"

namespace brenko {

namespace {

// Frames kept ahead of a gap: as many as the sender may have in flight.
constexpr uint32_t kMostAhead = 64;
constexpr size_t kMostEarlyBytes = 512 * 1024;

}  // namespace

ExtReceiver::ExtReceiver(CallContext& call, std::string inboxDir, bool pipelined)
    : call_(call), inboxDir_(std::move(inboxDir)), pipelined_(pipelined) {}

// Secures a file still open and clears the stop callback, which holds `this`; the call must
// therefore outlive the receiver.
ExtReceiver::~ExtReceiver() { Abandon(nullptr); }

void ExtReceiver::OnFrame(ExtFrame frame) {
  // Set before the frame is sorted, because a repeated or dropped frame also needs an answer
  // telling the sender where the sequence stands.
  ackDue = true;
  if (frame.seq < expected_) {  // its acknowledgement was lost: it came again
    lostBytes += frame.data.size();
    return;
  }
  if (frame.seq > expected_) {
    // With 5 expected, frames 6 to 69 may wait here. One that does not fit is dropped and stays
    // out of the acknowledgement.
    if (frame.seq - expected_ <= kMostAhead && earlyBytes_ + frame.data.size() <= kMostEarlyBytes &&
        !early_.count(frame.seq)) {
      // Counted before the move, which takes the data out of the frame.
      earlyBytes_ += frame.data.size();
      early_.emplace(frame.seq, std::move(frame));
    }
    return;
  }
  Deliver(frame);
  ++expected_;
  // If 5 arrives while 6, 7 and 9 wait, 6 and 7 follow at once; it stops with 8 expected and 9
  // still kept.
  for (auto it = early_.find(expected_); it != early_.end() && !broken_; it = early_.find(expected_)) {
    earlyBytes_ -= it->second.data.size();
    ExtFrame next = std::move(it->second);
    early_.erase(it);
    Deliver(next);
    ++expected_;
  }
}

ExtAck ExtReceiver::Ack() const {
  ExtAck a = reply_;
  a.decided.assign(decided_.begin(), decided_.end());
  a.cumulative = expected_;
  a.selective = 0;
  for (const auto& [seq, f] : early_) {
    // Bit 0 stands for the frame after the gap: with 8 expected, a kept 9 sets bit 0 and a kept 12
    // sets bit 3. Frames further than 32 beyond the gap are kept but not told of yet.
    uint32_t i = seq - expected_ - 1;
    if (i < 32) a.selective |= 1u << i;
  }
  return a;
}

void ExtReceiver::Report(ExtFileState state, int64_t held, const ContentHash& hash) {
  reply_.state = state;
  reply_.held = held;
  reply_.heldHash = hash;
  const bool outcome = state == ExtFileState::Stored || state == ExtFileState::Refused || state == ExtFileState::Failed;
  if (!pipelined_ || !outcome) return;
  // Takes the number from reply_.file, so that must be set before an outcome is reported.
  decided_.emplace_back(reply_.file, state);
  if (decided_.size() > kMostDecided) decided_.pop_front();
}

void ExtReceiver::Deliver(ExtFrame& frame) {
  // After a failure no frame is acted on, so the Failed state stays in the reply.
  if (broken_) return;
  switch (frame.type) {
    case ExtType::File: TakeFileHeader(frame); break;
    case ExtType::Start: TakeStart(frame); break;
    case ExtType::Data: TakeData(frame); break;
    case ExtType::NoMore:
      noMore_ = true;
      reply_.file = frame.seq;
      Report(ExtFileState::End);
      break;
    default: break;
  }
}

// A copy of this very file already in the inbox: the sender's last call
// lost our "stored" answer, or the same content came again.
bool ExtReceiver::FoundWhole(const std::string& name, int64_t size, const ContentHash& hash) {
  // Tries the name, then its numbered variants, and ends at the first path that does not exist.
  // Sizes are compared first, so only files of the right size are hashed.
  for (int n = 0; n < 10000; ++n) {
    std::string candidate = n == 0 ? name : NumberedName(name, n);
    std::string path = JoinPath(inboxDir_, candidate);
    if (!PathExists(path.c_str())) return false;
    auto f = OpenFile(path.c_str(), FileOpen::ReadExisting, FileShare::Read);
    ContentHash h;
    if (f && f->Size() == size && HashFilePrefix(*f, size, h) && h == hash) {
      call_.LogLine(("Файл уже принят: " + PrintableText(candidate)).c_str());
      return true;
    }
  }
  return false;
}

void ExtReceiver::TakeFileHeader(const ExtFrame& frame) {
  Abandon(nullptr);  // a sender that moves on has given the last file up
  // The header's sequence number becomes the file's number: start frames name it, and the
  // dictionary is kept by it.
  reply_.file = frame.seq;
  FileAnnouncement announced;
  if (!DecodeFileAnnouncement(frame.data, announced)) {
    Fail("Ошибка приема файла", ReceiveEnd::NotIntact);
    return;
  }
  const int64_t size = announced.size;
  const ContentHash& hash = announced.hash;
  const std::string& text = announced.name;
  call_.LogLine("Прием файла");
  call_.LogLine(PrintableText(text).c_str());
  std::string name = BareName(text);
  if (const char* why = WhyRefused(inboxDir_, name, size)) {
    call_.LogLine(why);
    Report(ExtFileState::Refused);
    return;
  }
  // Nothing is opened for a file already held, so start or data frames that still come for it find
  // file_ empty and are ignored.
  if (FoundWhole(name, size, hash)) {
    Tell(ReceiveReport{name, size, size, ReceiveEnd::AlreadyHeld, {}});
    Report(ExtFileState::Stored);
    call_.LogLine("Файл успешно принят");
    call_.LogLine(LostBytesText(int64_t(lostBytes)).c_str());
    lostBytes = 0;
    return;
  }
  file_.emplace();
  File& f = *file_;
  f.number = frame.seq;
  f.name = name;
  f.size = size;
  f.hash = hash;
  PartialFile::Opened opened;
  {
    std::lock_guard<std::mutex> storing(call_.storing());
    opened = f.partial.Open(inboxDir_, name, int32_t(size));
    // The callback reaches through file_, so every path that lets an opened file go clears it
    // first.
    if (opened == PartialFile::Opened::Ok) call_.SetOnStop([this] { file_->partial.Secure(); });
  }
  if (opened == PartialFile::Opened::PathTooLong) {
    file_.reset();
    call_.LogLine("Слишком длинный путь к файлу");
    Report(ExtFileState::Refused);
    return;
  }
  f.hasher = std::make_unique<ContentHasher>();
  // The bytes held from earlier go through the hasher too, since the final comparison covers the
  // file from its first byte.
  if (opened != PartialFile::Opened::Ok || !f.partial.AddHeldTo(*f.hasher)) {
    Fail("Ошибка создания файла", ReceiveEnd::CannotCreate);
    return;
  }
  f.received = f.partial.Held();
  Report(ExtFileState::Holds, f.received, f.hasher->Peek());
}

void ExtReceiver::TakeStart(const ExtFrame& frame) {
  DataStart start;
  if (!file_ || !DecodeDataStart(frame.data, start)) return;
  const uint32_t number = start.file;
  const int64_t offset = start.offset;
  if (number != file_->number) return;
  File& f = *file_;
  if (offset == 0 && f.received > 0) {
    // What we hold is not the beginning of this file (another file of the
    // same name and size): it starts over.
    std::lock_guard<std::mutex> storing(call_.storing());
    f.partial.CutBackTo(0);
    f.hasher = std::make_unique<ContentHasher>();
    f.received = 0;
  } else if (offset != f.received) {
    // With 5000 bytes held, a start at 5000 goes on and one at 0 begins again; one at 3000 ends
    // here.
    Fail("Ошибка приема файла", ReceiveEnd::NotIntact);
    return;
  }
  f.started = true;
  if (!StartInflating(frame, start)) {
    Fail("Ошибка приема файла", ReceiveEnd::NotIntact);
    return;
  }
  f.report.emplace(call_.events(), call_.clock(), f.name, f.size, f.received, true);
  Report(ExtFileState::None);
  // An empty file, or one already held in full, may bring no data frame, so it is finished here.
  // With an inflater the finish comes through Store, even when a frame inflates to nothing.
  if (f.received == f.size && !f.inflater) Finish();
}

// A stream preset with a dictionary we cannot rebuild (of a file not
// stored here) is never inflated: it would give other bytes than the file's.
bool ExtReceiver::StartInflating(const ExtFrame& frame, const DataStart& start) {
  if (!(frame.flags & 1)) return true;
  std::vector<uint8_t> dictionary;
  if ((frame.flags & 2) && !dictionary_.Upto(start.dictionaryFile, dictionary)) return false;
  file_->inflater = std::make_unique<Inflater>(std::move(dictionary));
  return true;
}

void ExtReceiver::TakeData(const ExtFrame& frame) {
  if (!file_ || !file_->started) return;
  File& f = *file_;
  if (!f.inflater) {
    Store(frame.data.data(), frame.data.size());
    return;
  }
  std::vector<uint8_t> out;
  if (!f.inflater->Add(frame.data.data(), frame.data.size(), out)) {
    Fail("Ошибка приема файла", ReceiveEnd::NotIntact);
    return;
  }
  // Store may have finished the file and destroyed what `f` refers to, so file_ is tested before
  // `f` is used. A stream that ended short of the size can bring no more bytes.
  if (Store(out.data(), out.size()) && file_ && f.inflater->ended() && f.received < f.size)
    Fail("Файл принят не полностью, прием будет продолжен", ReceiveEnd::NotIntact);
}

bool ExtReceiver::Store(const uint8_t* data, size_t n) {
  File& f = *file_;
  // Checked before writing: with 9000 of 10000 bytes received, a piece of 1500 is refused whole.
  if (f.received + int64_t(n) > f.size) {
    Fail("Ошибка приема файла", ReceiveEnd::NotIntact);
    return false;
  }
  bool written;
  {
    std::lock_guard<std::mutex> storing(call_.storing());
    written = f.partial.Append(data, int(n));
  }
  if (!written) {
    Fail("Ошибка записи файла", ReceiveEnd::CannotWrite);
    return false;
  }
  // Hash, tail and count move on only after the write succeeded, so they describe bytes the
  // partial file has taken.
  f.hasher->Add(data, n);
  KeepTail(f.carried, data, n);
  f.received += int64_t(n);
  f.report->Reached(f.received);
  if (f.received == f.size) Finish();
  return true;
}

// The file goes into the inbox before the sender hears it is stored: from
// then on it deletes its copy.
void ExtReceiver::Finish() {
  File& f = *file_;
  if (f.hasher->Peek() != f.hash) {
    // The sender's file changed while it went, or what we held was not its
    // beginning after all: none of it is kept, the next call sends it whole.
    call_.LogLine("Содержимое файла не совпадает, файл будет принят заново");
    Tell(ReceiveReport{f.name, f.size, 0, ReceiveEnd::NotIntact, {}});
    {
      std::lock_guard<std::mutex> storing(call_.storing());
      call_.SetOnStop(nullptr);
      f.partial.CutBackTo(0);
      f.partial.Close();
    }
    file_.reset();
    // Unlike Fail, this leaves broken_ unset: the connection goes on and the next file can be
    // taken.
    Report(ExtFileState::Failed);
    return;
  }
  std::string storedAs;
  PartialFile::Placed placed;
  {
    std::lock_guard<std::mutex> storing(call_.storing());
    call_.SetOnStop(nullptr);
    placed = f.partial.MoveIntoInbox(storedAs);
  }
  if (placed == PartialFile::Placed::Failed) {
    Fail("Ошибка сохранения файла", ReceiveEnd::CannotPlace);
    return;
  }
  if (placed == PartialFile::Placed::AlreadyThere)
    call_.LogLine(("Файл уже принят: " + PrintableText(storedAs)).c_str());
  else if (storedAs != f.name)
    call_.LogLine(("Файл сохранен как " + PrintableText(storedAs)).c_str());
  Tell(ReceiveReport{f.name, f.size, f.size,
                     placed == PartialFile::Placed::AlreadyThere ? ReceiveEnd::AlreadyHeld : ReceiveEnd::Stored,
                     storedAs});
  // Only a file placed in the inbox, or found there already, gets this far; a start frame preset
  // with another file's dictionary fails in StartInflating. This must come before the reset, which
  // destroys `f`.
  dictionary_.Add(f.number, f.carried);
  file_.reset();
  Report(ExtFileState::Stored);
  call_.LogLine("Файл успешно принят");
  call_.LogLine(LostBytesText(int64_t(lostBytes)).c_str());
  lostBytes = 0;
}

void ExtReceiver::Fail(const char* why, ReceiveEnd end) {
  call_.LogLine(why);
  // The report reads file_, so it goes out before CloseFile. An unreadable header has no file open
  // and sends none.
  if (file_) Tell(ReceiveReport{file_->name, file_->size, file_->received, end, {}});
  CloseFile();
  Report(ExtFileState::Failed);
  broken_ = true;
}

// A null `why` silences the log lines only; the receive-ended event still goes out.
void ExtReceiver::Abandon(const char* why) {
  if (!file_) return;
  if (why) {
    call_.LogLine(why);
    call_.LogLine(LostBytesText(int64_t(lostBytes)).c_str());
  }
  Tell(ReceiveReport{file_->name, file_->size, file_->received, ReceiveEnd::LineBroke, {}});
  CloseFile();
}

void ExtReceiver::CloseFile() {
  if (!file_) return;
  {
    std::lock_guard<std::mutex> storing(call_.storing());
    // Cleared before the file is closed and reset, or a later stop would reach into an empty
    // file_.
    call_.SetOnStop(nullptr);
    file_->partial.Secure();
    file_->partial.Close();
  }
  file_.reset();
}

void ExtReceiver::Tell(const ReceiveReport& report) {
  if (LinkEvents* events = call_.events()) events->FileReceiveEnded(report);
}

}  // namespace brenko
