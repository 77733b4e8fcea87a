// What the link tells a shell while it works: how far the file being sent
// or received has come (after every block; the listener decides how often
// to show it), and why a dial attempt failed.
#pragma once
#include <cstdint>
#include <string>

#include "platform/clock.h"

namespace brenko {

struct TransferProgress {
  std::string name;       // the file's bare name (CP1251)
  int64_t size = 0;       // the file's whole size
  int64_t done = 0;       // bytes the receiving side holds now
  int64_t resumedAt = 0;  // bytes it held when this call began on the file
  uint64_t elapsedMs = 0; // since this call began on the file
  bool receiving = false;
};

// Why an identification ended without a call, on the side that saw it.
enum class Refusal {
  NoReply,            // the far station fell silent or hung up at the start
  LoginUnanswered,    // no answer to our login (an unknown login is refused so)
  LoginRefused,       // the answerer did not take our login
  PasswordUnanswered, // no answer to our password, or (answering) no password came
  PasswordRefused,    // the answerer did not take our password
  SecureRequiredHere, // we hold this station to the secure call; it did not offer it
  SecureRequiredThere,// the answerer holds us to the secure call; we did not offer it
  UnknownLogin,       // (answering) no station has the caller's login
  EmptyPassword,      // (answering) the caller's station has no password
  WrongPassword,      // (answering) the caller did not know its password
  PasswordKeyOnly,    // a paired station offered only the password-derived key
  PairKeyUnknown,     // no pair key of the far station's is held here
  PasswordKeyOlderCost, // (answering) the caller derives the password-derived key at the older cost only
  PairKeyNotKept,     // (calling) the next pair key could not be stored here
  NotPairedOverTcp,   // (answering over TCP) the caller's station is not paired, nor let pair so
  HandshakeSpoiled,   // (calling) the answerer's part of a secure call's agreement or handshake came
                      // damaged: the line's doing, not the answerer's word
};

// How one incoming file ended.
enum class ReceiveEnd {
  Stored,          // whole in the inbox (as `storedAs`)
  AlreadyHeld,     // this very file was in the inbox already
  CannotCreate,    // its partial file could not be made in the inbox
  CannotWrite,     // a block could not be written to it
  CannotPlace,     // whole, but it could not be moved into the inbox
  LineBroke,       // the line went while it came: what is held stays
  NotIntact,       // the blocks or the content did not match the file
};

struct ReceiveReport {
  std::string name;      // the file's bare name (CP1251)
  int64_t size = 0;
  int64_t held = 0;      // bytes held when it ended
  ReceiveEnd end = ReceiveEnd::Stored;
  std::string storedAs;  // the inbox's name for it, when stored
};

class LinkEvents {
 public:
  virtual ~LinkEvents() = default;
  virtual void TransferProgressed(const TransferProgress& progress) { (void)progress; }
  // Attempt `attempt` (from 1) got `result` from the modem ("BUSY",
  // "NO CARRIER", ...), or nothing at all when `result` is empty.
  virtual void DialAttemptFailed(const std::string& result, int32_t attempt) {
    (void)result;
    (void)attempt;
  }
  // Login or VerifyCaller is about to return false for `why`; `who` is the
  // login the caller sent (answering), or empty.
  virtual void IdentificationFailed(Refusal why, const std::string& who) {
    (void)why;
    (void)who;
  }
  // A file the far station sent has come to an end, stored or not.
  virtual void FileReceiveEnded(const ReceiveReport& report) { (void)report; }
};

// One file's report over a call: started with what is held, told of every
// block that lands.
class ProgressReport {
 public:
  ProgressReport(LinkEvents* listener, Clock& clock, std::string name, int64_t size,
                 int64_t held, bool receiving);
  void Reached(int64_t done);

 private:
  LinkEvents* listener_;
  Clock& clock_;
  uint64_t startMs_;
  TransferProgress progress_;
};

}  // namespace brenko
