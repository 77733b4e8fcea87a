// The pause of a Win32 serial port until input waits: the port's receive
// event where the driver signals it, the input queue looked at every
// millisecond where it does not.
#pragma once
#include <windows.h>

namespace brenko {

class SerialInputWait {
 public:
  // `port` is a serial handle opened overlapped; it outlives this object.
  explicit SerialInputWait(HANDLE port);
  ~SerialInputWait();
  SerialInputWait(const SerialInputWait&) = delete;
  SerialInputWait& operator=(const SerialInputWait&) = delete;

  // Waits up to `ms`, ending as soon as input waits (it stays unread).
  // False when the port's input queue cannot be looked at: nothing waited.
  bool Pause(int ms);

 private:
  enum class EventWait { kRanItsCourse, kEndedEmpty };
  bool InputQueued(bool& queued);
  EventWait WaitOnReceiveEvent(DWORD ms);
  void EndWait();
  void PollUntil(ULONGLONG end);

  HANDLE port_;
  // Kept for the life of the port: a wait's completion signalled late (Wine
  // ends a wait on a thread of its own) then lands on this event, never on
  // a fresh event that happens to reuse the handle value.
  HANDLE signalled_;
  // The pending wait's status and result words; members, since the system
  // writes them when the wait ends.
  OVERLAPPED wait_{};
  DWORD events_ = 0;
  bool eventsWork_ = true;
};

}  // namespace brenko
