// Starting the worker threads. They are detached: nothing ever waits for
// them, and one still running at exit ends with the process.
#include "sched/threads.h"

#include <atomic>
#include <system_error>
#include <thread>

#include "app/app_state.h"

namespace {

std::atomic<int> answerThreads{0};

}  // namespace

int AnswerThreadsRunning() { return answerThreads.load(); }

void StartAnswerThread(FrontEnd* window) {
  // Counted before it runs, so a call thread that looks at once already
  // sees it and waits for it to hand the modem over.
  answerThreads.fetch_add(1);
  try {
    std::thread([window] {
      AnswerThread(window);
      answerThreads.fetch_sub(1);
    }).detach();
  } catch (const std::system_error&) {
    answerThreads.fetch_sub(1);
  }
}

void StartCallThread() {
  try {
    std::thread(CallThread).detach();
  } catch (const std::system_error&) {
    // No call after all: free the line, or no call would ever start again.
    app.lineBusy.store(0);
  }
}
