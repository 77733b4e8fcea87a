// File transfer: sending one file in acknowledged blocks, and taking a
// caller's files until it has no more.
#include "link/basic/basic_transfer.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "link/basic/echo_watch.h"
#include "link/basic/file_receiver.h"
#include "link/call/lost_bytes.h"
#include "link/store/file_to_send.h"
#include "link/basic/payload_text.h"
#include "link/basic/resume_check.h"

namespace brenko {

namespace {

constexpr int kHeaderPatience = 100;
constexpr int kAckPatience = 30;
constexpr int kMaxAckMisses = 7;
constexpr int kMaxRepeats = 3;
constexpr int kMaxDamagedAcks = 64;
constexpr int kMostStrayFrames = 8;

void WriteWatchedFrame(FrameLine& link, EchoWatch& echo) {
  link.WriteFrame();
  echo.Wrote(link.frame().Bytes(), FRAME_SIZE);
}

// Waits for the answer to the block just written, nudging the receiver with
// a repeat of it after every missing or damaged answer. True with a verified
// acknowledgement in the link's ack buffer; false when the line is gone: the
// modem speaks instead of the far station, or too many answers stay away or
// come damaged.
bool AwaitAck(FrameLine& link, EchoWatch& echo, int32_t& lostBlocks) {
  int misses = 0, damaged = 0;
  echo.Forget();
  for (;;) {
    bool got = link.ReadExact(link.ack().Bytes(), 2, kAckPatience);
    // Looked at before the check: a pair of our own bytes may pass it.
    if (got && echo.Heard(link.ack().Bytes(), 2)) {
      link.LogLine("Нет несущей, передача прервана");
      return false;
    }
    if (got && link.CheckAck(link.ack())) return true;
    if (!got && misses > kMaxAckMisses) return false;
    // The same modem without its echo (or with the echo lost) gives an
    // endless stream of damaged answers, never a silent read. No line
    // that damages this many answers in a row carries a file.
    if (got && ++damaged > kMaxDamagedAcks) return false;
    if (!got) {
      ++lostBlocks;
      echo.Forget();
    }
    if (link.stream()) link.stream()->Flush();
    link.frame().kind = ACK_REPEAT;  // the repeat nudge: this block, unsealed as kind 18
    WriteWatchedFrame(link, echo);
    ++misses;
  }
}

// The block loop of one file, after the resume reply. True on FRAME_OK.
bool SendBlocks(FrameLine& link, FileHandle& file, const char* name, int64_t size, int64_t offset,
                int32_t& lostBlocks) {
  LinkFrame& frame = link.frame();
  ProgressReport report(link.events(), link.clock(), name, size, offset, false);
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

    switch (link.ack().code) {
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
bool TooManyStrayFrames(FrameLine& link, int& strays) {
  if (++strays <= kMostStrayFrames) return false;
  link.LogLine("Нет заголовка файла, связь прервана");
  link.HangUp();
  return true;
}

}  // namespace

SendResult BasicTransfer::SendFile(const char* path, const char* name) {
  SendResult result;
  FileHandle* file = OpenFileToSend(line_, path, name, result);
  if (!file) return result;
  result.outcome = Sent::BrokeOff;
  const int64_t size = result.file.size;
  LinkFrame& frame = line_.frame();

  frame.kind = FRAME_FILE_HEADER;
  PutOnlyPayloadText(frame, name);
  frame.SetLength(uint32_t(size));
  line_.WriteFrame();

  int32_t lostBlocks = 0;
  // The resume reply echoes the header's name: a different one means the
  // header (or the reply) was damaged on the line, and the receiver would
  // store the blocks under that other name. Its check, when the receiver
  // adds one, covers the size and the held length the same way.
  if (line_.ReadExact(frame.Bytes(), FRAME_SIZE, kHeaderPatience) && PayloadText(frame) == name) {
    if (frame.kind == FRAME_RESUME && CheckResume(frame, size) != ResumeCheck::Differs) {
      if (SendBlocks(line_, *file, name, size, int64_t(frame.Length()), lostBlocks))
        result.outcome = Sent::Delivered;
    } else if (frame.kind == FRAME_NO_MORE) {
      result.outcome = Sent::Refused;
      line_.LogLine("Файл отклонен принимающей станцией");
    }
  }
  line_.LogLine(LostBlocksText(lostBlocks).c_str());
  return result;
}

bool BasicTransfer::SendNoMore() {
  line_.frame().kind = FRAME_NO_MORE;
  return line_.WriteFrame();
}

Received BasicTransfer::ReceiveFiles(const char* inboxDir, bool frameHeld) {
  LinkFrame& frame = line_.frame();
  int32_t lostBlocks = 0;
  int strays = 0;
  for (;; frameHeld = false) {
    if (!frameHeld && !line_.ReadExact(frame.Bytes(), FRAME_SIZE, kHeaderPatience)) return Received::Failed;
    if (frame.kind == FRAME_NO_MORE) {
      line_.HangUp();
      return Received::Done;
    }
    if (frame.kind != FRAME_FILE_HEADER) {
      if (TooManyStrayFrames(line_, strays)) return Received::Failed;
      continue;
    }
    strays = 0;
    if (ReceiveOneFile(line_, inboxDir, lostBlocks) == FileOutcome::Ended) return Received::Failed;
  }
}

}  // namespace brenko
