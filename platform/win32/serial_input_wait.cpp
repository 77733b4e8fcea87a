// Waiting on a Win32 serial port's input. Real drivers complete an
// overlapped WaitCommEvent(EV_RXCHAR) when a byte comes. Wine on a
// pseudo-terminal ends every such wait at once with nothing (its modem
// status query fails there); after the first empty end the port's input
// queue is looked at every millisecond instead.
#include "platform/win32/serial_input_wait.h"

namespace brenko {

SerialInputWait::SerialInputWait(HANDLE port)
    : port_(port), signalled_(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {
  if (!signalled_) eventsWork_ = false;
}

SerialInputWait::~SerialInputWait() {
  if (signalled_) CloseHandle(signalled_);
}

bool SerialInputWait::Pause(int ms) {
  const DWORD span = DWORD(ms > 0 ? ms : 0);
  const ULONGLONG end = GetTickCount64() + span;
  bool queued = false;
  if (!InputQueued(queued)) return false;
  if (queued) return true;
  if (eventsWork_) {
    if (WaitOnReceiveEvent(span) == EventWait::kRanItsCourse) return true;
    eventsWork_ = false;
  }
  PollUntil(end);
  return true;
}

bool SerialInputWait::InputQueued(bool& queued) {
  DWORD errors = 0;
  COMSTAT status{};
  if (!ClearCommError(port_, &errors, &status)) return false;
  queued = status.cbInQue > 0;
  return true;
}

SerialInputWait::EventWait SerialInputWait::WaitOnReceiveEvent(DWORD ms) {
  // Setting the mask also forgets the receive events of bytes already read,
  // which would otherwise end this wait at once.
  if (!SetCommMask(port_, EV_RXCHAR)) return EventWait::kEndedEmpty;
  bool queued = false;
  // A byte that came just before the mask was set raised no event.
  if (InputQueued(queued) && queued) return EventWait::kRanItsCourse;
  wait_ = OVERLAPPED{};
  wait_.hEvent = signalled_;
  events_ = 0;
  if (WaitCommEvent(port_, &events_, &wait_))
    return (events_ & EV_RXCHAR) ? EventWait::kRanItsCourse : EventWait::kEndedEmpty;
  if (GetLastError() != ERROR_IO_PENDING) return EventWait::kEndedEmpty;
  if (WaitForSingleObject(signalled_, ms) == WAIT_TIMEOUT) {
    SetCommMask(port_, EV_RXCHAR);  // ends the wait still pending
    EndWait();
    return EventWait::kRanItsCourse;
  }
  EndWait();
  if (wait_.Internal == 0 && (events_ & EV_RXCHAR)) return EventWait::kRanItsCourse;
  return InputQueued(queued) && queued ? EventWait::kRanItsCourse : EventWait::kEndedEmpty;
}

// Returns once the wait has ended for certain, so that the next one never
// overlaps it. A late signal of the event can make GetOverlappedResult
// return early; the status word cannot lie.
void SerialInputWait::EndWait() {
  DWORD unused = 0;
  GetOverlappedResult(port_, &wait_, &unused, TRUE);
  while (wait_.Internal == STATUS_PENDING) Sleep(1);
}

void SerialInputWait::PollUntil(ULONGLONG end) {
  for (;;) {
    bool queued = false;
    if (!InputQueued(queued) || queued || GetTickCount64() >= end) return;
    Sleep(1);
  }
}

}  // namespace brenko
