// A far station that does what the wire rules say and nothing more, written
// apart from the link code so that the program meets a peer it did not
// write: one 256-byte frame buffer and one 2-byte acknowledgement buffer for
// the station's whole life, every reply made by changing only the bytes its
// kind names, data frames that copy only their data bytes into the payload,
// and no checks or guards of its own beyond the sealed data frames. Run it
// without line faults: it stores a repeated block twice, as such a station
// may.
#pragma once
#include <cstdint>
#include <string>

#include "platform/clock.h"
#include "platform/serial_port.h"

using namespace brenko;

class LiteralStation {
 public:
  // The line of the next connection; the buffers stay as they are.
  void Connect(SerialPort& port, Clock& clock);

  // Calling side.
  bool Login(const std::string& login, const std::string& password);
  bool SendFile(const std::string& path, const std::string& name);
  void SendNoMoreFiles();
  // Answering side, for one known station. ReceiveFiles is true once the
  // caller said it has no more files.
  bool VerifyCaller(const std::string& login, const std::string& password);
  bool ReceiveFiles(const std::string& inboxDir);

  uint8_t frame[256] = {};
  uint8_t ack[2] = {};

 private:
  bool ReadExact(uint8_t* dst, int count, int patience);
  bool ReadFrame(int patience) { return ReadExact(frame, 256, patience); }
  void WriteFrame(uint8_t kind);
  void PutText(const std::string& text);
  std::string Text() const;
  uint32_t Length() const;
  void SetLength(uint32_t v);
  void Seal();
  bool Check();
  bool ReceiveOne(const std::string& inboxDir);

  SerialPort* port_ = nullptr;
  Clock* clock_ = nullptr;
};
