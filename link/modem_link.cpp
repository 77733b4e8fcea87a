// The link object itself: construction, the port it owns, and the log file.
#include "link/modem_link.h"

#include "link/crypto_library.h"
#include "link/ext_session.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace brenko {

ModemLink::ModemLink(Clock& clock) : makeNonce(FillNonce), clock_(clock) {}

void ModemLink::LogProtocol() {
  LogLine(ext ? "Протокол: расширенный" : "Протокол: базовый");
  if (ext && ext->secure()) LogLine("Вызов защищен");
}

ModemLink::~ModemLink() = default;

void ModemLink::AttachPort(std::unique_ptr<SerialPort> device) {
  std::lock_guard<std::mutex> lock(portChange_);
  port = std::move(device);
  portOpen = port != nullptr;
}

void ModemLink::DetachPort() {
  std::lock_guard<std::mutex> lock(portChange_);
  portOpen = false;
  port.reset();
}

void ModemLink::LetPortGo() {
  std::lock_guard<std::mutex> lock(portChange_);
  if (port) port->LetOthersOpen();
}

void ModemLink::SetProgramDirectory(const char* dir) {
  std::snprintf(programDir_, sizeof programDir_, "%s", dir);
}

bool ModemLink::OpenLog() {
  logFile = OpenFile(JoinPath(programDir_, "term.log").c_str(), FileOpen::ReadWrite, FileShare::Read);
  if (!logFile) return false;
  logFile->SeekEnd();
  logEnabled = true;
  return true;
}

bool ModemLink::ReopenLog(bool keep) {
  std::lock_guard<std::mutex> lock(logMutex_);
  logEnabled = false;
  logFile.reset();
  if (!keep) return true;
  return OpenLog();
}

void ModemLink::LogLine(const char* text) {
  if (!logEnabled) return;
  LocalTime t = clock_.Now();
  char stamp[16];
  std::snprintf(stamp, sizeof stamp, "%02d:%02d:%02d - ", t.hour, t.minute, t.second);
  std::string line = stamp;
  line += text;
  line += '\n';
  // One write per line at the end of the file; the lock keeps lines of two
  // threads from interleaving inside the handle.
  std::lock_guard<std::mutex> lock(logMutex_);
  if (!logFile) return;  // closed meanwhile
  logFile->SeekEnd();
  logFile->Write(line.data(), static_cast<int>(line.size()));
}

}  // namespace brenko
