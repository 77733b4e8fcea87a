// The scheduler's TCP listener, as program.opt asks for it.
#include "config/program_options.h"
#include "sched/scheduler.h"

namespace brenko {

// Needs the first line in lines_ and claims_ already set, as both are dereferenced here. Without
// readable options or an address, tcpListener_ stays as it was.
void Scheduler::StartTcpListener() {
  ProgramOptions options;
  if (!LoadProgramOptions(config_.programDir, options)) return;
  const std::string address = options.Get(kTcpListenOption);
  if (address.empty()) return;
  // Both callbacks hold this Scheduler's pointer, so the listener must not call them after it is
  // gone.
  tcpListener_ = std::make_unique<TcpListener>(config_, frontEnd_, lines_.front()->link.offer, *claims_,
                                               [this](const CallRecord& record) { KeepCallRecord(record); },
                                               [this](const std::string& login) { return SendingOverTcpTo(login); });
  if (!tcpListener_->Start(address)) tcpListener_.reset();
}

}  // namespace brenko
