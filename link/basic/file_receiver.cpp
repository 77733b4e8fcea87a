// Receiving one file: the resume reply, the data loop, and placing the whole
// file in the inbox before FRAME_OK tells the sender it may delete its copy.
#include "link/basic/file_receiver.h"

#include <mutex>
#include <optional>
#include <string>

#include "link/store/inbox_names.h"
#include "link/store/inbox_refusal.h"
#include "link/call/lost_bytes.h"
#include "link/basic/frame_line.h"
#include "link/store/partial_file.h"
#include "link/basic/payload_text.h"
#include "link/basic/resend_guard.h"
#include "link/basic/resume_check.h"
#include "platform/files.h"

namespace brenko {

namespace {

constexpr int kFramePatience = 20;
constexpr int kMaxMisses = 7;

class Receiver {
 public:
  Receiver(FrameLine& link, const char* inboxDir, int32_t& lostBlocks)
      : link_(link), inboxDir_(inboxDir), lostBlocks_(lostBlocks) {}

  FileOutcome Run();

 private:
  enum class Opening { Opened, Refused, Failed };
  Opening OpenInboxFile(const std::string& name, int32_t size);
  void AnswerHeader(const char* why, uint8_t kind);
  void SendAck(uint8_t code);
  void AskRepeat();
  bool ReadVerifiedFrame();
  bool StoreBlock();
  FileOutcome Finish();
  FileOutcome End(const char* why, ReceiveEnd end);
  void Tell(ReceiveEnd end, const std::string& storedAs = {});

  FrameLine& link_;
  std::string inboxDir_;
  int32_t& lostBlocks_;
  std::string name_;
  PartialFile file_;
  ResendGuard guard_;
  LinkFrame raw_{};  // the last verified frame as it arrived
  int32_t size_ = 0;
  int32_t held_ = 0;
  int32_t remaining_ = 0;
  int32_t received_ = 0;
  // The blocks of this call turned out not to match the file at all.
  bool outOfStep_ = false;
  int misses_ = 0;
  std::optional<ProgressReport> report_;
};

void Receiver::SendAck(uint8_t code) {
  link_.ack().code = code;
  link_.SealAck(link_.ack());
  if (link_.stream()) link_.stream()->Write(link_.ack().Bytes(), 2);
}

void Receiver::AskRepeat() {
  ++lostBlocks_;
  if (link_.stream()) link_.stream()->Flush();
  SendAck(ACK_REPEAT);
  ++misses_;
}

void Receiver::Tell(ReceiveEnd end, const std::string& storedAs) {
  if (LinkEvents* events = link_.events())
    events->FileReceiveEnded(ReceiveReport{name_, size_, int64_t(held_) + received_, end, storedAs});
}

FileOutcome Receiver::End(const char* why, ReceiveEnd end) {
  if (why) link_.LogLine(why);
  Tell(end);
  // An unfinished file keeps only its certain part, where the next call
  // resumes: what was held back after a block taken for a repeat goes (it
  // may have been a new one, which only the end of the file would have
  // told), and blocks that did not match the file are no part of it.
  {
    std::lock_guard<std::mutex> storing(link_.storing());
    link_.SetOnStop(nullptr);
    if (outOfStep_) {
      file_.CutBackTo(held_);
    } else {
      file_.DropHeldBack();
      file_.Secure();
    }
    file_.Close();
  }
  link_.HangUp();
  return FileOutcome::Ended;
}

// A file this inbox can never take is refused with FRAME_NO_MORE in place of
// the resume: the sender knows at once, remembers it, and goes on with its
// next file on the same line. A failure that may pass (the inbox cannot be
// written just now) is answered with a frame of kind 18 instead, which any
// sender takes as a failed file to try again on a later call, and ends the
// connection. Nothing is created for either.
Receiver::Opening Receiver::OpenInboxFile(const std::string& name, int32_t size) {
  const char* refusal = WhyRefused(inboxDir_, name, size);
  if (!refusal) {
    PartialFile::Opened opened;
    {
      // Opening may cut back what a stopped receiver left.
      std::lock_guard<std::mutex> storing(link_.storing());
      opened = file_.Open(inboxDir_, name, size);
      if (opened == PartialFile::Opened::Ok) link_.SetOnStop([this] { file_.Secure(); });
    }
    switch (opened) {
      case PartialFile::Opened::Ok: return Opening::Opened;
      case PartialFile::Opened::PathTooLong: refusal = "Слишком длинный путь к файлу"; break;
      case PartialFile::Opened::CannotCreate:
        AnswerHeader("Ошибка создания файла", ACK_REPEAT);
        return Opening::Failed;
    }
  }
  AnswerHeader(refusal, FRAME_NO_MORE);
  return Opening::Refused;
}

// The header echoed with only its kind replaced.
void Receiver::AnswerHeader(const char* why, uint8_t kind) {
  link_.LogLine(why);
  link_.frame().kind = kind;
  link_.WriteFrame();
}

// False when the read failed after too many missing or damaged frames.
bool Receiver::ReadVerifiedFrame() {
  LinkFrame& frame = link_.frame();
  for (;;) {
    if (!link_.ReadExact(frame.Bytes(), FRAME_SIZE, kFramePatience)) {
      // The caller is gone: asking again only keeps the line from the next.
      if (misses_ > kMaxMisses || link_.CarrierLost()) return false;
      guard_.ReadFailed();
      AskRepeat();
      continue;
    }
    raw_ = frame;
    // No sender puts more than a payload into a frame: a longer one is damage.
    if (!link_.CheckFrame(frame) || frame.Length() > uint32_t(PAYLOAD_SIZE)) {
      guard_.Unverified(link_, raw_);
      AskRepeat();
      continue;
    }
    misses_ = 0;
    return true;
  }
}

// False when the connection has to end over this block.
bool Receiver::StoreBlock() {
  int32_t n = int32_t(link_.frame().Length());
  if (guard_.IsRepeat(raw_)) {
    // Perhaps it was not one: nothing after it is certain until the file
    // comes out whole.
    file_.HoldBack();
    guard_.Stored(raw_);
    return true;
  }
  if (n == 0 && received_ < remaining_) {
    // The sender is at its end of file and we are short: a block taken for
    // a repeat was a new one, or the sender started elsewhere than we hold.
    outOfStep_ = !file_.HoldingBack();
    SendAck(ACK_NEXT);
    End("Файл принят не полностью, прием будет продолжен", ReceiveEnd::NotIntact);
    return false;
  }
  if (n > remaining_ - received_) {
    // More than the file has left: the blocks are out of step with the
    // file; what this call added cannot be trusted.
    outOfStep_ = !file_.HoldingBack();
    End("Ошибка приема файла", ReceiveEnd::NotIntact);
    return false;
  }
  bool written;
  {
    std::lock_guard<std::mutex> storing(link_.storing());
    written = file_.Append(link_.frame().payload, n);
  }
  if (!written) {
    End("Ошибка записи файла", ReceiveEnd::CannotWrite);
    return false;
  }
  received_ += n;
  guard_.Stored(raw_);
  if (report_) report_->Reached(held_ + received_);
  return true;
}

// The file goes into the inbox before FRAME_OK: once the sender has that
// answer it deletes its copy.
FileOutcome Receiver::Finish() {
  std::string storedAs;
  PartialFile::Placed placed;
  {
    std::lock_guard<std::mutex> storing(link_.storing());
    link_.SetOnStop(nullptr);
    placed = file_.MoveIntoInbox(storedAs);
  }
  switch (placed) {
    case PartialFile::Placed::Failed: return End("Ошибка сохранения файла", ReceiveEnd::CannotPlace);
    case PartialFile::Placed::AlreadyThere:
      link_.LogLine(("Файл уже принят: " + PrintableText(storedAs)).c_str());
      Tell(ReceiveEnd::AlreadyHeld, storedAs);
      break;
    case PartialFile::Placed::Stored:
      if (storedAs != name_)
        link_.LogLine(("Файл сохранен как " + PrintableText(storedAs)).c_str());
      Tell(ReceiveEnd::Stored, storedAs);
      break;
  }
  SendAck(FRAME_OK);
  link_.LogLine("Файл успешно принят");
  link_.LogLine(LostBlocksText(lostBlocks_).c_str());
  lostBlocks_ = 0;
  return FileOutcome::Complete;
}

FileOutcome Receiver::Run() {
  LinkFrame& frame = link_.frame();
  int32_t size = int32_t(frame.Length());
  size_ = size;
  std::string text = PayloadText(frame);
  link_.LogLine("Прием файла");
  link_.LogLine(PrintableText(text).c_str());
  name_ = BareName(text);
  switch (OpenInboxFile(name_, size)) {
    case Opening::Opened: break;
    case Opening::Refused: return FileOutcome::Refused;
    case Opening::Failed: return End(nullptr, ReceiveEnd::CannotCreate);
  }

  held_ = int32_t(file_.Held());
  remaining_ = size - held_;
  frame.SetLength(uint32_t(held_));
  frame.kind = FRAME_RESUME;
  AddResumeCheck(frame, size, held_);
  link_.WriteFrame();
  report_.emplace(link_.events(), link_.clock(), name_, size, held_, true);

  for (;;) {
    link_.clock().SleepMs(10);
    if (!ReadVerifiedFrame()) {
      link_.LogLine("Разрыв связи...");
      link_.LogLine(LostBlocksText(lostBlocks_).c_str());
      return End(nullptr, ReceiveEnd::LineBroke);
    }
    if (frame.kind == FRAME_DATA && !StoreBlock()) return FileOutcome::Ended;
    if (remaining_ > received_) {
      SendAck(ACK_NEXT);
      continue;
    }
    return Finish();
  }
}

}  // namespace

FileOutcome ReceiveOneFile(FrameLine& link, const char* inboxDir, int32_t& lostBlocks) {
  Receiver receiver(link, inboxDir, lostBlocks);
  return receiver.Run();
}

}  // namespace brenko
