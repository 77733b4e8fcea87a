// The specified slots of a call: setting it up and tearing it down through
// the line's modem, the transfer slots, each forwarding to the transfer the
// identification chose, and the frame slots over the basic protocol's own
// checks and bounded read.
#include <cstring>

#include "link/basic/basic_transfer.h"
#include "link/basic/frame_checks.h"
#include "link/basic/frame_line.h"
#include "link/basic/read_exact.h"
#include "link/modem_link.h"

namespace brenko {

CallContext& ModemLink::context() { return *line_; }

Transfer& ModemLink::transfer() { return extended_ ? *extended_ : static_cast<Transfer&>(*basic_); }

SendResult ModemLink::Send(const char* path, const char* name) { return transfer().SendFile(path, name); }

bool ModemLink::SendFile(const char* path, const char* name) {
  return Send(path, name).outcome == Sent::Delivered;
}

bool ModemLink::SendNoMoreFiles() { return transfer().SendNoMore(); }

bool ModemLink::ReceiveAlongside(const char* inboxDir) { return transfer().ReceiveAlongside(inboxDir); }

void ModemLink::LookAhead(NextFile next) { transfer().LookAhead(std::move(next)); }

bool ModemLink::ReceiveFiles(const char* inboxDir) {
  Received how = transfer().ReceiveFiles(inboxDir);
  if (how != Received::FellBack) return how == Received::Done;
  // The caller took our last confirmation for damage: the rest of the call
  // is the basic protocol's, from the frame the extended side read.
  std::memcpy(frame.Bytes(), extended_->FallbackFrame(), FRAME_SIZE);
  extended_.reset();
  secured_ = false;
  LogProtocol();
  return basic_->ReceiveFiles(inboxDir, true) == Received::Done;
}

bool ModemLink::Dial(const char* phone, int32_t attempts, bool toneDial) {
  return modem_->Dial(phone, attempts, toneDial);
}
bool ModemLink::WaitForCall(CallNotice* window, int32_t rings) { return modem_->WaitForCall(window, rings); }
bool ModemLink::HangUp() { return modem_->HangUp(); }

bool ModemLink::SealFrame(LinkFrame& f) { return SealLinkFrame(f); }
bool ModemLink::CheckFrame(LinkFrame& f) { return CheckLinkFrame(f); }
bool ModemLink::SealAck(AckFrame& a) { return SealLinkAck(a); }
bool ModemLink::CheckAck(const AckFrame& a) { return CheckLinkAck(a); }

bool ModemLink::ReadExact(uint8_t* dst, int count, int patience) {
  return ReadExactly(port.get(), clock_, dst, count, patience, carrierLost_);
}

bool ModemLink::WriteFrame() { return port && port->Write(frame.Bytes(), FRAME_SIZE) == FRAME_SIZE; }

}  // namespace brenko
