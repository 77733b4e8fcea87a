// The one object that owns the serial port: modem commands, frames,
// identification and the log file, and the call's file transfer (the basic
// protocol's, or the extended one the identification agreed on). Its
// operations call each other through the virtual table, so tests can
// replace any one of them.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "config/records.h"
#include "link/call/agreement.h"
#include "link/call/call_context.h"
#include "link/call/call_notice.h"
#include "link/call/call_policy.h"
#include "link/call/frames.h"
#include "link/call/pair_keys.h"
#include "link/call/transfer.h"
#include "link/call/transfer_progress.h"
#include "link/line/hayes_modem.h"
#include "link/secure/password_key.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/serial_port.h"

namespace brenko {

class BasicTransfer;
class FrameLine;
class ExtSession;
class FrameSealer;
class PasswordKeyAhead;

class ModemLink {
 public:
  explicit ModemLink(Clock& clock = SystemClock());
  virtual ~ModemLink();
  ModemLink(const ModemLink&) = delete;
  ModemLink& operator=(const ModemLink&) = delete;

  // Slots 0..14, in this order.
  virtual bool OpenPort(const char* portName, const uint8_t* commConfig);
  virtual bool Dial(const char* phone, int32_t attempts, bool toneDial);
  virtual bool SendFile(const char* path, const char* name);
  virtual bool ReceiveFiles(const char* inboxDir);
  virtual bool Login(const char* login, const char* password);
  virtual bool VerifyCaller(const StationRecord* stations, int32_t count, int32_t& index);
  virtual bool WaitForCall(CallNotice* window, int32_t rings);
  virtual bool HangUp();
  virtual bool OpenLog();
  virtual void LogLine(const char* text);
  virtual bool SealFrame(LinkFrame& f);
  virtual bool CheckFrame(LinkFrame& f);
  virtual bool SealAck(AckFrame& a);
  virtual bool CheckAck(const AckFrame& a);
  virtual bool SendNoMoreFiles();

  // SendFile with its outcome, and the file held as it was sent (the
  // scheduler deletes it, or lets it go). SendFile keeps only "delivered".
  virtual SendResult Send(const char* path, const char* name);
  // In an extended call both ways (both stations of this program, and the
  // answerer sends to this caller), starts storing the far station's files
  // into `inboxDir` while this one sends its own with SendFile and
  // SendNoMoreFiles; ReceiveFiles then takes the rest and ends the call.
  // False in every other call: this side only sends, or only receives.
  bool ReceiveAlongside(const char* inboxDir);
  // The scheduler's choice of the next file, for a transfer that sends it
  // before the one in hand is answered (none: it may not ask any more).
  void LookAhead(NextFile next);
  // Whether the identification agreed on the extended transfer, and on the
  // secure call within it.
  bool extended() const { return extended_ != nullptr; }
  bool secured() const { return secured_; }
  // What one call needs of this link, for the pieces that carry it.
  CallContext& context();

  // The modem's own exchanges, under Dial, WaitForCall and HangUp.
  int SendCommand(const char* text) { return modem_->SendCommand(text); }
  bool SendAndExpect(const char* text, ExpectMode mode) { return modem_->SendAndExpect(text, mode); }
  int ReadModemLine(char* text) { return modem_->ReadModemLine(text); }  // room for 255 bytes
  // A Dial that returned false may have given way to a caller ringing the
  // modem: the next WaitForCall takes that caller up.
  bool callerWaiting() const { return modem_->CallerWaiting(); }
  bool ReadExact(uint8_t* dst, int count, int patience);
  // ReadExact's patience for each frame of the identification, the secure
  // password step's frames included: both ends of one handshake wait alike.
  static constexpr int kHandshakePatience = 100;
  // The least time such a frame is waited for, however quickly the port's
  // reads come back empty: ReadExact's own pauses between them.
  static constexpr int kHandshakeLeastWaitMs = kHandshakePatience * 100;
  // Whether the last ReadExact stopped at the local modem's "NO CARRIER".
  bool CarrierLost() const { return carrierLost_; }
  // Writes the frame buffer as it stands; false without a port or when the
  // port took less than the whole frame.
  bool WriteFrame();

  // Takes an already open device (OpenPort's own path, and tests).
  void AttachPort(std::unique_ptr<SerialPort> device);
  // A call that came in over TCP (a listener's): the connection becomes
  // this link's line, held to the secure call, and HangUp closes it.
  void AttachTcpCall(std::unique_ptr<SerialPort> connection);
  // Whether the call in hand goes over TCP (Dial to a "tcp:" phone, or
  // AttachTcpCall).
  bool overTcp() const { return overTcp_.load(); }
  // Closes the device (one that has gone away).
  void DetachPort();
  // At the program's end, with workers still using the device: lets the
  // next program open it, though this one never closes it.
  void LetPortGo();
  // Why the last OpenPort failed: the device and the system's reason.
  std::string portTrouble;
  // The program's directory: term.log's, and on POSIX the place of the
  // station's own ports file.
  void SetProgramDirectory(const char* dir);
  // Closes term.log and, when `keep`, opens it again by its name: after a
  // rotation the lines go to the new file. False when it cannot be opened.
  bool ReopenLog(bool keep);
  // Several lines keep one term.log: this link's lines go into `writer`'s
  // file (none: its own), each begun with `mark`.
  void ShareLog(ModemLink* writer, std::string mark);
  const char* programDirectory() const { return programDir_; }
  Clock& clock() { return clock_; }
  // Held while a received block or file is being written to disk.
  std::mutex& storing() { return storing_; }
  // Waits until the block being stored is in its file, makes the file safe
  // and keeps every later block out, for good: the program ends between
  // blocks and the next call resumes after the last one.
  void StopStoring() {
    storing_.lock();
    if (secureOnStop_) secureOnStop_();
  }

  std::unique_ptr<SerialPort> port;
  // Read by the check timer while the answer thread looks after the port.
  std::atomic<bool> portOpen{false};
  std::atomic<bool> waiting{false};
  std::atomic<bool> logEnabled{false};
  CommTimeouts timeouts{};
  LinkFrame frame{};
  std::unique_ptr<FileHandle> logFile;
  AckFrame ack{};
  // Told after every block sent or received and of every failed dial
  // attempt (none: nobody asks).
  LinkEvents* events = nullptr;
  // The line's rate in bits per second the modem told with this call's
  // CONNECT (0: none told); the extended transfer starts from it.
  std::atomic<uint32_t> connectRate{0};
  // How this station identifies itself and answers: which protocols it
  // offers, and what it asks of each far station.
  struct Offer {
    // Off, every call uses the basic protocol only.
    bool extended = true;
    // The secure call within the extended one; the policies may still
    // keep a station out of it.
    bool secure = true;
    // The extended transfer's features this station offers and takes
    // (tests stand in an earlier program with fewer).
    uint16_t features = kOurFeatures;
    // The cost of deriving a secure call's key from the password (tests
    // make it cheap).
    ScryptCost passwordKeyCost = kPasswordKeyCost;
    // The older programs' cost, which a caller derives for their answer.
    ScryptCost olderPasswordKeyCost = kOlderPasswordKeyCost;
    // Where the negotiation's nonces come from (tests make them repeatable).
    std::function<void(uint8_t*, size_t)> makeNonce;
    // What is asked of the calls with each login, and where a proven
    // secure call is remembered (none: the defaults, and nothing kept).
    CallPolicies* policies = nullptr;
  } offer;

 protected:
  // The link's own line as the call's parts see it (modem_link.cpp).
  class Line;
  // The transfer the identification chose: the extended one, or the basic.
  Transfer& transfer();
  // A new extended connection for this call; `login` is remembered as
  // secured once its sealed frames open; then `nextPairKey`, when the call
  // agreed one, becomes the only key held for it.
  std::unique_ptr<ExtSession> StartExtended(const Negotiation& agreed, bool answering,
                                            std::unique_ptr<FrameSealer> sealer = nullptr,
                                            const std::string& login = {},
                                            const PairKey* nextPairKey = nullptr);
  void LogProtocol();
  // Tells the listener why the identification failed, and, answering a
  // caller that sent a login (`who`), the policies; always false.
  bool Refused(Refusal why, const std::string& who = {});
  // The caller: the line spoiled the answerer's part of the identification
  // (Refusal::HandshakeSpoiled); always false.
  bool Spoiled();
  // The answerer: the caller under `login` is identified; always true.
  bool Identified(const std::string& login);
  void PauseBeforeAnswer(int pauseMs);
  CallPolicy PolicyFor(const std::string& login);
  void RememberSecured(const std::string& login);
  // Once `login` is identified: whether this call agreed the extended
  // protocol, told to the policies when this side offered it.
  void RememberProtocol(const std::string& login);
  PairKeys PairKeysFor(const std::string& login);
  bool StorePairKeys(const std::string& login, const PairKeys& keys);
  // `ahead`: the password-derived key on its way since the hello's reply
  // (the login's, answering), when the station is not paired yet.
  bool SecureLogin(const std::string& login, const char* password, const Negotiation& agreed,
                   PasswordKeyAhead* ahead);
  bool SecureAnswer(const std::string& login, const StationRecord& station, const Negotiation& agreed,
                    const uint8_t* pairMark, PasswordKeyAhead* ahead);

  Clock& clock_;
  char programDir_[256] = {};
  std::mutex logMutex_;
  ModemLink* logWriter_ = nullptr;
  std::string logMark_;
  std::mutex storing_;
  // Set under storing() while a file is being received.
  std::function<void()> secureOnStop_;
  bool carrierLost_ = false;
  std::unique_ptr<FrameLine> line_;
  std::unique_ptr<BasicTransfer> basic_;
  // How calls are set up and torn down on this line.
  std::unique_ptr<HayesModem> modem_;
  // The extended connection this call agreed on; none in a basic call.
  std::unique_ptr<Transfer> extended_;
  bool secured_ = false;
  // A "tcp:host:port" phone: connects, with the modem's port set aside
  // until HangUp (no modem command is sent either way).
  bool DialTcp(const char* phone);
  void EndTcpCall();
  // The time-outs every exchange on the line counts on.
  void UseLineTimeouts(SerialPort& device);
  std::atomic<bool> overTcp_{false};  // read by the TCP listener too
  std::unique_ptr<SerialPort> modemPort_;
  // Held while `port` is replaced, so that LetPortGo never meets a device
  // being closed.
  std::mutex portChange_;
};

}  // namespace brenko
