// Serial devices on Win32: CreateFileA, GetCommState/SetCommState,
// SetCommTimeouts, and ReadFile/WriteFile, whose time-outs are exactly the
// contract of serial_port.h. The handle is opened overlapped only so that a
// pause can wait on the port's receive event with a time limit
// (serial_input_wait.h); every read and write still waits for its own
// completion, as a blocking call would.
#include "platform/serial_port.h"

#include <windows.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/win32/serial_input_wait.h"

namespace brenko {

namespace {

// The manual-reset event of reads or of writes, kept for the life of the
// port, so that a completion can only ever signal its own kind's event.
class OwnEvent {
 public:
  OwnEvent() : h_(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {}
  ~OwnEvent() {
    if (h_) CloseHandle(h_);
  }
  OwnEvent(const OwnEvent&) = delete;
  OwnEvent& operator=(const OwnEvent&) = delete;
  HANDLE get() const { return h_; }

 private:
  HANDLE h_;
};

class Win32SerialPort : public SerialPort {
 public:
  explicit Win32SerialPort(HANDLE h) : h_(h), input_(h) {
    original_.DCBlength = sizeof original_;
    haveState_ = GetCommState(h_, &original_) != 0;
    haveTimeouts_ = GetCommTimeouts(h_, &originalTimeouts_) != 0;
  }

  // The device is left as we found it for whoever opens it next.
  ~Win32SerialPort() override {
    if (haveState_) SetCommState(h_, &original_);
    if (haveTimeouts_) SetCommTimeouts(h_, &originalTimeouts_);
    CloseHandle(h_);
  }

  void Configure(const SerialParams& p) override {
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    GetCommState(h_, &dcb);
    dcb.BaudRate = p.baudRate;
    dcb.ByteSize = p.byteSize;
    dcb.fParity = p.parityCheck ? 1 : 0;
    dcb.StopBits = p.stopBits;
    SetCommState(h_, &dcb);
  }

  CommTimeouts GetTimeouts() override {
    COMMTIMEOUTS t{};
    GetCommTimeouts(h_, &t);
    return {t.ReadIntervalTimeout, t.ReadTotalTimeoutMultiplier, t.ReadTotalTimeoutConstant,
            t.WriteTotalTimeoutMultiplier, t.WriteTotalTimeoutConstant};
  }

  void SetTimeouts(const CommTimeouts& t) override {
    COMMTIMEOUTS c{t.readInterval, t.readTotalMultiplier, t.readTotalConstant,
                   t.writeTotalMultiplier, t.writeTotalConstant};
    SetCommTimeouts(h_, &c);
  }

  int Read(uint8_t* buf, int n) override {
    if (n <= 0 || !readDone_.get()) return 0;
    OVERLAPPED ov{};
    ov.hEvent = readDone_.get();
    return int(Finish(ReadFile(h_, buf, DWORD(n), nullptr, &ov), ov));
  }

  int Write(const uint8_t* data, int n) override {
    if (n <= 0 || !writeDone_.get()) return 0;
    OVERLAPPED ov{};
    ov.hEvent = writeDone_.get();
    return int(Finish(WriteFile(h_, data, DWORD(n), nullptr, &ov), ov));
  }

  bool Flush() override { return FlushFileBuffers(h_) != 0; }
  void DiscardInput() override { PurgeComm(h_, PURGE_RXCLEAR); }
  bool SetDtr(bool on) override { return EscapeCommFunction(h_, on ? SETDTR : CLRDTR) != 0; }
  bool PauseForInput(int ms) override { return input_.Pause(ms); }

 private:
  // Completes a ReadFile/WriteFile: the port's time-outs end it.
  DWORD Finish(BOOL started, OVERLAPPED& ov) {
    DWORD done = 0;
    if (!started && GetLastError() != ERROR_IO_PENDING) return 0;
    if (!GetOverlappedResult(h_, &ov, &done, TRUE)) return 0;
    return done;
  }

  HANDLE h_;
  DCB original_{};
  COMMTIMEOUTS originalTimeouts_{};
  bool haveState_ = false;
  bool haveTimeouts_ = false;
  OwnEvent readDone_, writeDone_;
  SerialInputWait input_;
};

// COM1 to COM9 are names every Win32 path resolves; COM10 and above exist
// only in the device namespace and need the "\\.\" prefix. Every other
// name is passed on as stored.
bool NeedsDevicePrefix(const char* name) {
  if (_strnicmp(name, "COM", 3) != 0) return false;
  const char* digits = name + 3;
  if (!*digits) return false;
  for (const char* p = digits; *p; ++p)
    if (!std::isdigit(static_cast<unsigned char>(*p))) return false;
  return std::atoi(digits) >= 10;
}

// "COM3: Access is denied." in the system's own words for `error`.
void Explain(std::string* why, const char* name, DWORD error) {
  if (!why) return;
  char text[256] = {};
  DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0,
                           text, sizeof text, nullptr);
  while (n > 0 && (text[n - 1] == '\r' || text[n - 1] == '\n' || text[n - 1] == ' ')) text[--n] = 0;
  *why = std::string(name) + ": " + (n > 0 ? text : "error " + std::to_string(error));
}

}  // namespace

std::unique_ptr<SerialPort> OpenSerialDevice(const char* name, const char*, std::string* why) {
  if (!name || !*name) {
    if (why) *why = "no port name";
    return nullptr;
  }
  char path[32];
  int n = std::snprintf(path, sizeof path, NeedsDevicePrefix(name) ? "\\\\.\\%s" : "%s", name);
  if (n < 0 || n >= int(sizeof path)) {
    Explain(why, name, ERROR_INVALID_NAME);
    return nullptr;
  }
  HANDLE h = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                         FILE_FLAG_OVERLAPPED, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    Explain(why, name, GetLastError());
    return nullptr;
  }
  // A name that is not a device (a file in the working directory, say)
  // would take the modem's commands into that file.
  if (GetFileType(h) != FILE_TYPE_CHAR) {
    CloseHandle(h);
    if (why) *why = std::string(name) + ": not a serial device";
    return nullptr;
  }
  return std::make_unique<Win32SerialPort>(h);
}

}  // namespace brenko
