// Starting the worker threads. They are detached: nothing ever waits for
// them, and one still running at exit ends with the process.
#include <system_error>
#include <thread>

#include "sched/scheduler.h"

namespace brenko {

void Scheduler::StartAnswerThread() {
  // Counted before it runs, so a call thread that looks at once already
  // sees it and waits for it to hand the modem over.
  answerThreads_.fetch_add(1);
  try {
    std::thread([this] {
      AnswerThread();
      answerThreads_.fetch_sub(1);
    }).detach();
  } catch (const std::system_error&) {
    answerThreads_.fetch_sub(1);
  }
}

void Scheduler::StartCallThread(OutgoingCall call) {
  try {
    std::thread([this, call = std::move(call)] { CallThread(call); }).detach();
  } catch (const std::system_error&) {
    // No call after all: free the line, or no call would ever start again.
    lineBusy.store(false);
  }
}

}  // namespace brenko
