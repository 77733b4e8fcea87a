// File transfer: sending one file in acknowledged blocks, and taking a
// caller's files until it has no more.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "link/echo_watch.h"
#include "link/ext_session.h"
#include "link/file_receiver.h"
#include "link/file_to_send.h"
#include "link/lost_bytes.h"
#include "link/modem_link.h"
#include "link/payload_text.h"
#include "link/resume_check.h"

namespace brenko {

namespace {

constexpr int kHeaderPatience = 100;
constexpr int kAckPatience = 30;
constexpr int kMaxAckMisses = 7;
constexpr int kMaxRepeats = 3;
constexpr int kMaxDamagedAcks = 64;
constexpr int kMostStrayFrames = 8;

void WriteWatchedFrame(ModemLink& link, EchoWatch& echo) {
  link.WriteFrame();
  echo.Wrote(link.frame.Bytes(), FRAME_SIZE);
}

// Waits for the answer to the block just written, nudging the receiver with
// a repeat of it after every missing or damaged answer. True with a verified
// acknowledgement in the link's ack buffer; false when the line is gone: the
// modem speaks instead of the far station, or too many answers stay away or
// come damaged.
bool AwaitAck(ModemLink& link, EchoWatch& echo, int32_t& lostBlocks) {
  int misses = 0, damaged = 0;
  echo.Forget();
  for (;;) {
    bool got = link.ReadExact(link.ack.Bytes(), 2, kAckPatience);
    // Looked at before the check: a pair of our own bytes may pass it.
    if (got && echo.Heard(link.ack.Bytes(), 2)) {
      link.LogLine("Нет несущей, передача прервана");
      return false;
    }
    if (got && link.CheckAck(link.ack)) return true;
    if (!got && misses > kMaxAckMisses) return false;
    // The same modem without its echo (or with the echo lost) gives an
    // endless stream of damaged answers, never a silent read. No line
    // that damages this many answers in a row carries a file.
    if (got && ++damaged > kMaxDamagedAcks) return false;
    if (!got) {
      ++lostBlocks;
      echo.Forget();
    }
    if (link.port) link.port->Flush();
    link.frame.kind = ACK_REPEAT;  // the repeat nudge: this block, unsealed as kind 18
    WriteWatchedFrame(link, echo);
    ++misses;
  }
}

// The block loop of one file, after the resume reply. True on FRAME_OK.
bool SendBlocks(ModemLink& link, FileHandle& file, const char* name, int64_t size, int64_t offset,
                int32_t& lostBlocks) {
  LinkFrame& frame = link.frame;
  ProgressReport report(link.events, link.clock(), name, size, offset, false);
  EchoWatch echo;
  int repeats = 0;
  for (;;) {
    link.clock().SleepMs(10);
    // Never beyond the size the header announced: what a writer adds
    // meanwhile belongs to a later version of the file, which stays in the
    // outbox and goes whole at a later call.
    const int want = int(std::clamp<int64_t>(size - offset, 0, PAYLOAD_SIZE));
    int n = file.Seek(offset) ? file.Read(frame.payload, want) : -1;
    if (n < 0) {
      link.LogLine("Ошибка чтения файла");
      return false;
    }
    frame.SetLength(uint32_t(n));
    frame.kind = FRAME_DATA;
    link.SealFrame(frame);
    WriteWatchedFrame(link, echo);
    if (!AwaitAck(link, echo, lostBlocks)) return false;

    switch (link.ack.code) {
      case ACK_REPEAT:
        ++lostBlocks;
        if (++repeats > kMaxRepeats) return false;
        break;
      case ACK_NEXT:
        // An empty frame goes only at the end of the file; a receiver that
        // still wants more is out of step with us, and going on would loop.
        if (n == 0) return false;
        repeats = 0;
        offset += n;
        report.Reached(offset);
        break;
      case FRAME_OK:
        // Only a receiver that has the whole file may say so; one that
        // says it earlier took a damaged size from the header.
        if (offset + n < size) return false;
        report.Reached(offset + n);
        return true;
      default:
        break;
    }
  }
}

// Between files a frame that is neither a header nor the end is passed
// over, but each one restarts the long header read: a caller that sends
// nothing else would hold the line for ever. A sender whose FRAME_OK was
// lost sends eight repeat nudges and then gives up, so eight in a row are
// still normal; the next one ends the connection.
bool TooManyStrayFrames(ModemLink& link, int& strays) {
  if (++strays <= kMostStrayFrames) return false;
  link.LogLine("Нет заголовка файла, связь прервана");
  link.HangUp();
  return true;
}

}  // namespace

bool ModemLink::SendFile(const char* path, const char* name) {
  if (ext) return ext->SendFile(path, name);
  auto file = OpenFileToSend(*this, path, name);
  if (!file) return false;
  const int64_t size = sentFile.size;

  frame.kind = FRAME_FILE_HEADER;
  PutOnlyPayloadText(frame, name);
  frame.SetLength(uint32_t(size));
  WriteFrame();

  int32_t lostBlocks = 0;
  bool ok = false;
  // The resume reply echoes the header's name: a different one means the
  // header (or the reply) was damaged on the line, and the receiver would
  // store the blocks under that other name. Its check, when the receiver
  // adds one, covers the size and the held length the same way.
  if (ReadExact(frame.Bytes(), FRAME_SIZE, kHeaderPatience) && PayloadText(frame) == name) {
    if (frame.kind == FRAME_RESUME && CheckResume(frame, size) != ResumeCheck::Differs)
      ok = SendBlocks(*this, *file, name, size, int64_t(frame.Length()), lostBlocks);
    else if (frame.kind == FRAME_NO_MORE) {
      headerRefused = true;
      LogLine("Файл отклонен принимающей станцией");
    }
  }
  LogLostBytes(*this, lostBlocks);
  return ok;
}

bool ModemLink::ReceiveAlongside(const char* inboxDir) { return ext && ext->ReceiveAlongside(inboxDir); }

bool ModemLink::ReceiveFiles(const char* inboxDir) {
  if (!ext) return ReceiveBasicFiles(inboxDir, false);
  ExtSession::Received how = ext->ReceiveFiles(inboxDir);
  if (how != ExtSession::Received::FellBack) return how == ExtSession::Received::Done;
  ext.reset();
  LogProtocol();
  return ReceiveBasicFiles(inboxDir, true);
}

bool ModemLink::ReceiveBasicFiles(const char* inboxDir, bool frameHeld) {
  int32_t lostBlocks = 0;
  int strays = 0;
  for (;; frameHeld = false) {
    if (!frameHeld && !ReadExact(frame.Bytes(), FRAME_SIZE, kHeaderPatience)) return false;
    if (frame.kind == FRAME_NO_MORE) {
      HangUp();
      return true;
    }
    if (frame.kind != FRAME_FILE_HEADER) {
      if (TooManyStrayFrames(*this, strays)) return false;
      continue;
    }
    strays = 0;
    if (ReceiveOneFile(*this, inboxDir, lostBlocks) == FileOutcome::Ended) return false;
  }
}

}  // namespace brenko
