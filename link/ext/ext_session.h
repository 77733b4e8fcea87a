// An extended connection between two stations of this program, from the end
// of the identification to the hang-up: the frame stream in both
// directions over the serial port, with the sending half (this station's
// files) and the receiving half (the far station's). In a call both ways
// the two halves run at once on each side: whichever of them waits, the
// other's frames are taken and answered meanwhile.
#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "link/call/call_context.h"
#include "link/call/transfer.h"
#include "link/ext/carrier_watch.h"
#include "link/ext/ext_ack.h"
#include "link/ext/ext_frames.h"
#include "link/ext/ext_negotiation.h"
#include "link/ext/ext_outgoing.h"
#include "link/ext/ext_receiver.h"
#include "link/ext/ext_sender.h"
#include "link/ext/sealed_frames.h"
#include "link/secure/frame_sealer.h"
#include "platform/serial_port.h"

namespace brenko {

class ExtSession final : public Transfer {
 public:
  // `answering`: this station took the call; `sealer`: the secure call's
  // (none: a plain one); `secured`: told once the far side's first sealed
  // frame has opened.
  ExtSession(CallContext& call, const Negotiation& agreed, bool answering,
             std::unique_ptr<FrameSealer> sealer = nullptr, std::function<void()> secured = {});
  ~ExtSession() override;
  ExtSession(const ExtSession&) = delete;
  ExtSession& operator=(const ExtSession&) = delete;

  // Pipelined, the files named ahead go before the file in hand is
  // answered; SendFile then hands each one's outcome over in turn.
  SendResult SendFile(const char* path, const char* name) override;
  void LookAhead(NextFile next) override;
  // Both ways, the far station's files come in meanwhile, and ReceiveFiles
  // waits on for the answer where this gives up.
  bool SendNoMore() override;

  // Whether this call carries files both ways.
  bool bothWays() const { return bothWays_; }
  // Both ways: the far station's files go into `inboxDir` from now on,
  // while this one sends its own (ReceiveFiles takes the rest). The
  // answerer first waits for the caller's first frame: a caller that took
  // our last confirmation for damage speaks the basic protocol and must get
  // nothing from us. False: nothing is to be sent.
  bool ReceiveAlongside(const char* inboxDir) override;

  // Both ways, it ends once each side has told the other it has no more,
  // or at once when this side's sending broke off; only the answerer hangs
  // up (the caller's call thread does).
  Received ReceiveFiles(const char* inboxDir) override;
  const uint8_t* FallbackFrame() const override { return firstBytes_.data(); }
  bool secure() const { return sealed_.secure(); }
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
  struct Outgoing;
  std::unique_ptr<Outgoing> Announce(const char* path, const char* name);
  void StartData(Outgoing& file, int64_t offset);
  int64_t ResumeOffset(Outgoing& file);
  bool AwaitOutcome(Outgoing& head);
  void FeedWindow();
  bool AnnounceAhead();
  void Hear(const ExtAck& ack);
  void ReportProgress();
  bool FellBackToBasic();
  bool GaveUp();
  bool BrokeOff();
  void LogWindow(bool compressed);
  Received EndReceiving(Received how, const char* why, bool hangUp);
  void StartReceiving(const char* inboxDir);
  bool FromFarSide(const ExtFrame& f) const;
  void KeepAcknowledging(uint64_t now);
  void DrainInput();
  bool NoMoreHeard() const;
  void AnswerUntilHungUp();
  bool OwnFilesDone() const;
  uint32_t Queue(ExtType type, uint8_t flags, std::vector<uint8_t> data);

  CallContext& call_;
  Negotiation agreed_;
  bool answering_;
  bool bothWays_;
  bool pipelined_;
  uint8_t ownFlag_;            // the direction mark of the frames we send
  bool sendFailed_ = false;    // a file of ours broke off (not refused)
  uint32_t noMoreSeq_ = 0;     // our end frame, once queued
  bool drained_ = false;       // bytes came in while a write waited
  SealedFrames sealed_;
  uint64_t acksOut_ = 0;
  std::vector<ExtFrame> early_;  // the caller's frames that came before ReceiveFiles
  ExtScanner scanner_;
  ExtSender sender_;
  std::unique_ptr<ExtReceiver> receiver_;
  ExtAck heard_{};  // the last file state the far side told
  // Our files from their announcement until SendFile hands their outcome
  // over, in the order they go: the first is the one SendFile is in.
  std::deque<std::unique_ptr<Outgoing>> outgoing_;
  NextFile lookAhead_;
  bool noneAhead_ = false;  // the scheduler had no file to name ahead
  CallDictionary sentDictionary_;  // of our files the far side stored
  uint64_t framesIn_ = 0;
  uint64_t lastAckSentMs_ = 0;
  void CheckCarrier(uint64_t now);
  CarrierWatch carrier_;
  std::vector<uint8_t> firstBytes_;
};

}  // namespace brenko
