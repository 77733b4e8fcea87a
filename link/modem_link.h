// The one object that owns the serial port: modem commands, frames,
// identification, file transfer and the log file. Its operations call each
// other through the virtual table, so tests can replace any one of them.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "config/records.h"
#include "link/call_notice.h"
#include "link/ext_negotiation.h"
#include "link/frames.h"
#include "link/password_key.h"
#include "link/transfer_progress.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/held_file.h"
#include "platform/serial_port.h"

namespace brenko {

class ExtSession;

enum ExpectMode { EXPECT_ECHO_OK = 1, EXPECT_ECHO = 2, EXPECT_OK = 3 };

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

  // In an extended call both ways (both stations of this program, and the
  // answerer sends to this caller), starts storing the far station's files
  // into `inboxDir` while this one sends its own with SendFile and
  // SendNoMoreFiles; ReceiveFiles then takes the rest and ends the call.
  // False in every other call: this side only sends, or only receives.
  bool ReceiveAlongside(const char* inboxDir);

  int SendCommand(const char* text);
  bool SendAndExpect(const char* text, ExpectMode mode);
  int ReadModemLine(char* text);  // room for 255 bytes
  bool ReadExact(uint8_t* dst, int count, int patience);
  // ReadExact's patience for each frame of the identification, the secure
  // password step's frames included: both ends of one handshake wait alike.
  static constexpr int kHandshakePatience = 100;
  // Set by a ReadExact that stopped at the local modem's "NO CARRIER".
  bool carrierLost = false;
  // Writes the frame buffer as it stands; false without a port or when the
  // port took less than the whole frame.
  bool WriteFrame();

  // Takes an already open device (OpenPort's own path, and tests).
  void AttachPort(std::unique_ptr<SerialPort> device);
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
  const char* programDirectory() const { return programDir_; }
  Clock& clock() { return clock_; }
  // Held while a received block or file is being written to disk.
  std::mutex& storing() { return storing_; }
  // Waits until the block being stored is in its file, makes the file safe
  // and keeps every later block out, for good: the program ends between
  // blocks and the next call resumes after the last one.
  void StopStoring() {
    storing_.lock();
    if (secureOnStop) secureOnStop();
  }
  // Set under storing() while a file is being received.
  std::function<void()> secureOnStop;

  std::unique_ptr<SerialPort> port;
  // Read by the check timer while the answer thread looks after the port.
  std::atomic<bool> portOpen{false};
  std::atomic<bool> waiting{false};
  std::atomic<bool> logEnabled{false};
  CommTimeouts timeouts{};
  LinkFrame frame{};
  std::unique_ptr<FileHandle> logFile;
  AckFrame ack{};
  // Set by SendFile when the far station refused the file's header: the
  // line is still up and the next file may follow.
  bool headerRefused = false;
  // Set by SendFile when another program had the file open for writing (or
  // another sender of ours held it): nothing went on the line, and the file
  // waits for a later look.
  bool fileInUse = false;
  // The file the last SendFile opened, as it was then: a delivered file is
  // deleted only while its path still leads to just that.
  FileIdentity sentFile{};
  // That file, held from its first read until the caller deletes it or
  // lets it go (none once let go).
  std::unique_ptr<HeldFile> heldFile;
  // Told after every block sent or received and of every failed dial
  // attempt (none: nobody asks).
  LinkEvents* events = nullptr;
  // Whether this station offers the extended transfer in its hello and
  // accepts a caller's offer. Off, every call uses the basic protocol only.
  bool offerExtended = true;
  // Whether it offers (and takes) the secure call within the extended one;
  // the station options may still keep a station out of it.
  bool offerSecure = true;
  // The cost of deriving a secure call's key from the password (tests make
  // it cheap).
  ScryptCost passwordKeyCost = kPasswordKeyCost;
  // The extended connection this call agreed on; none in a basic call.
  std::unique_ptr<ExtSession> ext;
  // Where the negotiation's nonces come from (tests make them repeatable).
  std::function<void(uint8_t*, size_t)> makeNonce;

 protected:
  // The basic protocol's receiving loop; `frameHeld`: its first frame is
  // already in the frame buffer.
  bool ReceiveBasicFiles(const char* inboxDir, bool frameHeld);
  void LogProtocol();
  bool SecureLogin(const std::string& login, const char* password, const Negotiation& agreed);
  bool SecureAnswer(const std::string& login, const StationRecord& station, const Negotiation& agreed);

  Clock& clock_;
  // Set while WaitForCall runs, so that Dial on the other thread never
  // sends a command while the answer side is still talking to the modem.
  std::atomic<bool> inWaitForCall_{false};
  // Set while Dial runs: a WaitForCall that starts meanwhile leaves the
  // modem alone instead of re-arming `waiting` behind Dial's back.
  std::atomic<bool> dialing_{false};
  char programDir_[256] = {};
  std::mutex logMutex_;
  std::mutex storing_;
  // Held while `port` is replaced, so that LetPortGo never meets a device
  // being closed.
  std::mutex portChange_;
};

// The longest a dial waits for a result text after the dial command.
inline constexpr uint32_t kDialResultLimitMs = 90'000;

}  // namespace brenko
