// An extended connection between two stations of this program, from the end
// of the identification to the hang-up: the frame stream in both
// directions over the serial port, with the sending half (this station's
// files) and the receiving half (the far station's). In a call both ways
// the two halves run at once on each side: whichever of them waits, the
// other's frames are taken and answered meanwhile.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "link/ext_ack.h"
#include "link/ext_frames.h"
#include "link/ext_negotiation.h"
#include "link/ext_receiver.h"
#include "link/ext_sender.h"
#include "link/noise_handshake.h"
#include "platform/serial_port.h"

namespace brenko {

class ModemLink;

class ExtSession {
 public:
  // `answering`: this station took the call; `transport`: the ciphers of a
  // secure call (none: a plain one); `login`: the station's login,
  // remembered once a secure call is proven.
  ExtSession(ModemLink& link, const Negotiation& agreed, bool answering,
             std::unique_ptr<NoiseTransport> transport = nullptr, std::string login = {});
  ~ExtSession();
  ExtSession(const ExtSession&) = delete;
  ExtSession& operator=(const ExtSession&) = delete;

  // As ModemLink::SendFile: true once the far station has stored the file.
  bool SendFile(const char* path, const char* name);
  // Tells the far station there are no more files (true once it has
  // heard). Both ways, the far station's files come in meanwhile, and
  // ReceiveFiles waits on for the answer where this gives up.
  bool SendNoMore();

  // Whether this call carries files both ways.
  bool bothWays() const { return bothWays_; }
  // Both ways: the far station's files go into `inboxDir` from now on,
  // while this one sends its own (ReceiveFiles takes the rest). The
  // answerer first waits for the caller's first frame: a caller that took
  // our last confirmation for damage speaks the basic protocol and must get
  // nothing from us. False: nothing is to be sent.
  bool ReceiveAlongside(const char* inboxDir);

  // Both ways, it ends once each side has told the other it has no more,
  // or at once when this side's sending broke off; only the answerer hangs
  // up (the caller's call thread does).
  enum class Received {
    Done,      // the sender had no more: hung up
    Failed,    // the line broke (hung up) or stayed silent between files
    FellBack,  // the caller spoke the basic protocol after all: its first
               // frame is in the link's frame buffer
  };
  Received ReceiveFiles(const char* inboxDir);
  bool secure() const { return transport_ != nullptr; }
  // A secure call's caller proves right after the handshake that it holds
  // the same key (in NNpsk2 only its first sealed frame can tell); the
  // answerer waits for that before it takes the caller as identified.
  void SendProof();
  bool AwaitProof();

 private:
  bool Pump(uint32_t waitMs);
  int ReadSome(uint8_t* buf, size_t size, uint32_t waitMs);
  void Take(const uint8_t* bytes, size_t n);
  bool QuietLineEndsSomething();
  void ActOnFrames();
  bool WriteAll(const std::vector<uint8_t>& bytes);
  void SendAck();
  uint64_t Now();
  bool AwaitFileState(uint32_t file, ExtAck& state);
  bool SendData(FileHandle& file, const char* name, int64_t size, int64_t offset, bool compressed,
                uint32_t number);
  bool FellBackToBasic();
  bool GaveUp();
  void LogWindow(bool compressed);
  Received EndReceiving(Received how, const char* why, bool hangUp);
  void StartReceiving(const char* inboxDir);
  bool FromFarSide(const ExtFrame& f) const;
  void KeepAcknowledging(uint64_t now);
  void DrainInput();
  bool NoMoreHeard() const;
  bool OwnFilesDone() const;
  uint32_t Queue(ExtType type, uint8_t flags, std::vector<uint8_t> data);

  void Seal(ExtFrame& f, uint64_t nonce);
  bool Open(ExtFrame& f);

  ModemLink& link_;
  Negotiation agreed_;
  bool answering_;
  bool bothWays_;
  uint8_t ownFlag_;            // the direction mark of the frames we send
  bool sendFailed_ = false;    // a file of ours broke off (not refused)
  uint32_t noMoreSeq_ = 0;     // our end frame, once queued
  bool drained_ = false;       // bytes came in while a write waited
  std::unique_ptr<NoiseTransport> transport_;
  std::string login_;
  bool opened_ = false;    // a sealed frame of the far side has opened
  bool wrongKey_ = false;  // the far side's first frames do not open
  uint64_t acksOut_ = 0, lastAckIn_ = 0;
  std::vector<ExtFrame> early_;  // the caller's frames that came before ReceiveFiles
  ExtScanner scanner_;
  ExtSender sender_;
  std::unique_ptr<ExtReceiver> receiver_;
  ExtAck heard_{};  // the last file state the far side told
  uint64_t framesIn_ = 0;
  uint64_t lastAckSentMs_ = 0;
  void WatchForCarrierText(const uint8_t* bytes, size_t n);
  void CheckCarrier(uint64_t now);
  bool gone_ = false;            // the carrier dropped
  uint64_t carrierTextMs_ = 0;   // when the modem's "NO CARRIER" came (0: not since)
  bool textInLastRead_ = false;  // the last read brought it
  uint64_t lastByteMs_ = 0;      // when the last byte came
  std::vector<uint8_t> tail_;
  std::vector<uint8_t> firstBytes_;
};

}  // namespace brenko
