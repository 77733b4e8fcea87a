/*
 * Keeps what the link's events tell of the call in hand, so the scheduler can ask for it when it
 * records the call. StartCall clears the last call's state and must come before the new call's
 * events, or the old counts would carry over. One mutex guards these fields; the front end is
 * called after it is released, so a front end that asks the watch something does not deadlock.
 */
#include "sched/call_watch.h"

#include "sched/journal_text.h"

namespace brenko {

void CallWatch::StartCall(const std::string& station, const std::string& inboxDir) {
  std::lock_guard<std::mutex> lock(mutex_);
  station_ = station;
  inboxDir_ = inboxDir;
  refusal_.reset();
  refusedLogin_.clear();
  lastDialResult_.clear();
  receiving_.reset();
  filesReceived_ = 0;
  bytesReceived_ = 0;
  receiveTrouble_.clear();
}

// All three are copied under one lock, so a file ending meanwhile cannot leave the count and the
// bytes out of step.
void CallWatch::Received(int& files, int64_t& bytes, std::string& trouble) const {
  std::lock_guard<std::mutex> lock(mutex_);
  files = filesReceived_;
  bytes = bytesReceived_;
  trouble = receiveTrouble_;
}

std::optional<Refusal> CallWatch::refusal() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return refusal_;
}

std::string CallWatch::refusedLogin() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return refusedLogin_;
}

std::string CallWatch::lastDialResult() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return lastDialResult_;
}

void CallWatch::TransferProgressed(const TransferProgress& progress) {
  if (progress.receiving) {
    std::lock_guard<std::mutex> lock(mutex_);
    receiving_ = progress;
  }
  frontEnd_.TransferProgressed(progress);
}

void CallWatch::JournalStopped() {
  std::optional<TransferProgress> p;
  std::string station;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    p = receiving_;
    station = station_;
  }
  if (!p) return;
  frontEnd_.Journal(JournalLevel::Warning, "receiving " + p->name + " from station " + station + " stopped at " +
                                               std::to_string(p->done) + " of " +
                                               Counted(p->size, "byte", "bytes") +
                                               "; the next call goes on from there");
}

void CallWatch::DialAttemptFailed(const std::string& result, int32_t attempt) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    lastDialResult_ = result;
  }
  frontEnd_.DialAttemptFailed(result, attempt);
}

void CallWatch::IdentificationFailed(Refusal why, const std::string& who) {
  std::lock_guard<std::mutex> lock(mutex_);
  refusal_ = why;
  refusedLogin_ = who;
}

void CallWatch::FileReceiveEnded(const ReceiveReport& report) {
  std::string station, inboxDir;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Cleared before the end is journalled, so that JournalStopped does not report an ended file
    // as stopped.
    receiving_.reset();
    station = station_;
    inboxDir = inboxDir_;
  }
  JournalLine line = ReceiveEndLine(report, station, inboxDir);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // A file already held counts neither as received nor as trouble. Any other end but Stored
    // overwrites the trouble, so Received gives the last one.
    if (report.end == ReceiveEnd::Stored) {
      ++filesReceived_;
      bytesReceived_ += report.size;
    } else if (report.end != ReceiveEnd::AlreadyHeld) {
      receiveTrouble_ = line.text;
    }
  }
  frontEnd_.Journal(line.level, line.text);
}

}  // namespace brenko
