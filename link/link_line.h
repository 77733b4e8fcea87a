// The link's own line as the pieces of a call see it: its port, clock and
// log, and the specified frame operations, which go through the link's
// slots (so a test that replaces one replaces it for them too).
#pragma once
#include "link/basic/frame_line.h"
#include "link/modem_link.h"

namespace brenko {

class LinkLine final : public FrameLine {
 public:
  explicit LinkLine(ModemLink& link) : link_(link) {}

  SerialPort* stream() override { return link_.port.get(); }
  Clock& clock() override { return link_.clock(); }
  void LogLine(const char* text) override { link_.LogLine(text); }
  LinkEvents* events() override { return link_.events; }
  std::mutex& storing() override { return link_.storing(); }
  void SetOnStop(std::function<void()> secure) override { link_.secureOnStop_ = std::move(secure); }
  void HangUp() override { link_.HangUp(); }

  LinkFrame& frame() override { return link_.frame; }
  AckFrame& ack() override { return link_.ack; }
  bool WriteFrame() override { return link_.WriteFrame(); }
  bool ReadExact(uint8_t* dst, int count, int patience) override { return link_.ReadExact(dst, count, patience); }
  bool CarrierLost() override { return link_.CarrierLost(); }
  bool SealFrame(LinkFrame& f) override { return link_.SealFrame(f); }
  bool CheckFrame(LinkFrame& f) override { return link_.CheckFrame(f); }
  bool SealAck(AckFrame& a) override { return link_.SealAck(a); }
  bool CheckAck(const AckFrame& a) override { return link_.CheckAck(a); }

 private:
  ModemLink& link_;
};

}  // namespace brenko
