// An extended connection between two stations of this program, from the end
// of the identification to the hang-up: the frame stream in both
// directions over the serial port, with the sending half (this station's
// files) and the receiving half (the far station's).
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
  // `transport`: the ciphers of a secure call (none: a plain one);
  // `login`: the station's login, remembered once a secure call is proven.
  ExtSession(ModemLink& link, const Negotiation& agreed, std::unique_ptr<NoiseTransport> transport = nullptr,
             std::string login = {});
  ~ExtSession();
  ExtSession(const ExtSession&) = delete;
  ExtSession& operator=(const ExtSession&) = delete;

  // As ModemLink::SendFile: true once the far station has stored the file.
  bool SendFile(const char* path, const char* name);
  // Tells the far station there are no more files.
  bool SendNoMore();

  enum class Received {
    Done,      // the sender had no more: hung up
    Failed,    // the line broke (hung up) or stayed silent between files
    FellBack,  // the caller spoke the basic protocol after all: its first
               // frame is in the link's frame buffer
  };
  Received ReceiveFiles(const char* inboxDir);
  bool secure() const { return transport_ != nullptr; }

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

  void Seal(ExtFrame& f, uint64_t nonce);
  bool Open(ExtFrame& f);

  ModemLink& link_;
  Negotiation agreed_;
  std::unique_ptr<NoiseTransport> transport_;
  std::string login_;
  bool opened_ = false;    // a sealed frame of the far side has opened
  bool wrongKey_ = false;  // the far side's first frames do not open
  uint64_t acksOut_ = 0, lastAckIn_ = 0;
  ExtScanner scanner_;
  ExtSender sender_;
  std::unique_ptr<ExtReceiver> receiver_;
  ExtAck heard_{};  // the last file state the far side told
  uint64_t framesIn_ = 0;
  uint64_t lastAckSentMs_ = 0;
  void WatchForCarrierText(const uint8_t* bytes, size_t n);
  bool gone_ = false;  // the carrier dropped
  uint64_t carrierTextMs_ = 0;
  uint64_t lastByteMs_ = 0;  // when the modem's "NO CARRIER" came, if last
  std::vector<uint8_t> tail_;
  std::vector<uint8_t> firstBytes_;
};

}  // namespace brenko
