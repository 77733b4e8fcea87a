// What the link tells of the call in hand, as the scheduler hears it. The
// front end hears the progress and the dial attempts as before; the watch
// keeps why the identification failed and the modem's last dial reply for
// the scheduler's journal line, and journals each incoming file's end with
// the far station's name and inbox.
#pragma once
#include <mutex>
#include <optional>
#include <string>

#include "link/call/transfer_progress.h"
#include "sched/front_end.h"

namespace brenko {

class CallWatch : public LinkEvents {
 public:
  explicit CallWatch(FrontEnd& frontEnd) : frontEnd_(frontEnd) {}

  // A call starts: with `station` (its name) and the inbox its files go to,
  // or with nobody known yet (an answered call before the identification).
  void StartCall(const std::string& station = {}, const std::string& inboxDir = {});
  // Why this call's identification failed, and the login the caller sent.
  std::optional<Refusal> refusal() const;
  std::string refusedLogin() const;
  // The modem's last reply to a failed dial of this call.
  std::string lastDialResult() const;
  // The program stops: a file coming in is journalled with how far it got
  // (what is held stays for the next call).
  void JournalStopped();
  // What came in during this call: files stored and their bytes, and why
  // a file did not come whole (the journal's words), if one did not.
  void Received(int& files, int64_t& bytes, std::string& trouble) const;

  void TransferProgressed(const TransferProgress& progress) override;
  void DialAttemptFailed(const std::string& result, int32_t attempt) override;
  void IdentificationFailed(Refusal why, const std::string& who) override;
  void FileReceiveEnded(const ReceiveReport& report) override;

 private:
  FrontEnd& frontEnd_;
  mutable std::mutex mutex_;
  std::string station_, inboxDir_;
  std::optional<Refusal> refusal_;
  std::string refusedLogin_;
  std::string lastDialResult_;
  // The file coming in now, as its last progress told it.
  std::optional<TransferProgress> receiving_;
  int filesReceived_ = 0;
  int64_t bytesReceived_ = 0;
  std::string receiveTrouble_;
};

}  // namespace brenko
