// Starting the worker threads. They are detached: nothing ever waits for
// them, and one still running at exit ends with the process.
#include <system_error>
#include <thread>

#include "sched/scheduler.h"

namespace brenko {

void Scheduler::StartAnswerThread() {
  for (auto& line : lines_)
    if (line->use.answer) StartAnswerThread(*line);
}

void Scheduler::StartAnswerThread(LineState& line) {
  // Counted before it runs, so a call thread that looks at once already
  // sees it and waits for it to hand the modem over.
  line.answerThreads.fetch_add(1);
  try {
    std::thread([this, &line] {
      AnswerThread(line);
      line.answerThreads.fetch_sub(1);
    }).detach();
  } catch (const std::system_error&) {
    line.answerThreads.fetch_sub(1);
  }
}

void Scheduler::StartCallThread(LineState& line, OutgoingCall call) {
  try {
    std::thread([this, &line, call = std::move(call)] { CallThread(line, call); }).detach();
  } catch (const std::system_error&) {
    // No call after all: free the line, or no call would ever start again.
    line.LetGo();
    line.lineBusy.store(false);
  }
}

}  // namespace brenko
