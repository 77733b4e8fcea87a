// The link object itself: construction, what it asks of each call and what
// it remembers of one, the port it owns, and the log file.
#include "link/modem_link.h"

#include "link/basic/basic_transfer.h"
#include "link/basic/frame_line.h"
#include "link/call/crypto_library.h"
#include "link/ext/ext_session.h"
#include "link/secure/pair_agreement.h"

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

namespace brenko {

// The link's own line as the pieces of a call see it: its port, clock and
// log, and the specified frame operations, which go through the link's
// slots (so a test that replaces one replaces it for them too).
class ModemLink::Line final : public FrameLine {
 public:
  explicit Line(ModemLink& link) : link_(link) {}

  SerialPort* stream() override { return link_.port.get(); }
  Clock& clock() override { return link_.clock(); }
  void LogLine(const char* text) override { link_.LogLine(text); }
  LinkEvents* events() override { return link_.events; }
  std::mutex& storing() override { return link_.storing(); }
  void SetOnStop(std::function<void()> secure) override { link_.secureOnStop_ = std::move(secure); }
  void HangUp() override { link_.HangUp(); }
  uint32_t connectRate() override { return link_.connectRate; }
  void SetConnectRate(uint32_t bitsPerSecond) override { link_.connectRate = bitsPerSecond; }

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

ModemLink::ModemLink(Clock& clock)
    : clock_(clock),
      line_(std::make_unique<Line>(*this)),
      basic_(std::make_unique<BasicTransfer>(*line_)),
      modem_(std::make_unique<HayesModem>(*line_, waiting, portOpen)) {
  offer.makeNonce = FillNonce;
}

void ModemLink::LogProtocol() {
  LogLine(extended_ ? "Протокол: расширенный" : "Протокол: базовый");
  if (secured_) LogLine("Вызов защищен");
}

CallPolicy ModemLink::PolicyFor(const std::string& login) {
  CallPolicy policy = offer.policies ? offer.policies->For(login) : CallPolicy{};
  if (!offer.secure) policy.offer = false;
  // Over a network anyone may listen, or call: nothing goes in the clear.
  if (overTcp_) policy.require = true;
  return policy;
}

void ModemLink::RememberSecured(const std::string& login) {
  if (std::string why; offer.policies && !offer.policies->RememberSecured(login, why))
    LogLine(("Защищённая связь не запомнена: " + why).c_str());
}

void ModemLink::RememberProtocol(const std::string& login) {
  if (!offer.extended || !offer.policies) return;
  if (std::string why; !offer.policies->RememberProtocol(login, extended_ != nullptr, why))
    LogLine(("Протокол станции не запомнен: " + why).c_str());
}

PairKeys ModemLink::PairKeysFor(const std::string& login) {
  return offer.policies ? offer.policies->PairKeysFor(login) : PairKeys{};
}

bool ModemLink::StorePairKeys(const std::string& login, const PairKeys& keys) {
  std::string why;
  if (!offer.policies || offer.policies->StorePairKeys(login, keys, why)) return true;
  LogLine(("Ключ пары не сохранён: " + why).c_str());
  return false;
}

std::unique_ptr<ExtSession> ModemLink::StartExtended(const Negotiation& agreed, bool answering,
                                                     std::unique_ptr<FrameSealer> sealer,
                                                     const std::string& login, const PairKey* nextPairKey) {
  std::function<void()> secured;
  // The far side has proven this call's keys: it holds the new pair key
  // (the caller keeps it before its proof goes, the answerer before it
  // seals anything), so the older ones can go.
  std::optional<PairKey> next;
  if (nextPairKey) next = *nextPairKey;
  if (sealer)
    secured = [this, login, next] {
      RememberSecured(login);
      if (next) StorePairKeys(login, KeysAfterProof(*next));
    };
  return std::make_unique<ExtSession>(*line_, agreed, answering, std::move(sealer), std::move(secured));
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
  if (modemPort_) modemPort_->LetOthersOpen();  // set aside for a call over TCP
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

void ModemLink::ShareLog(ModemLink* writer, std::string mark) {
  logWriter_ = writer;
  logMark_ = std::move(mark);
}

void ModemLink::LogLine(const char* text) {
  ModemLink& to = logWriter_ ? *logWriter_ : *this;
  if (!to.logEnabled) return;
  LocalTime t = clock_.Now();
  char stamp[16];
  std::snprintf(stamp, sizeof stamp, "%02d:%02d:%02d - ", t.hour, t.minute, t.second);
  std::string line = stamp;
  line += logMark_;
  line += text;
  line += '\n';
  // One write per line at the end of the file; the lock keeps lines of two
  // threads from interleaving inside the handle.
  std::lock_guard<std::mutex> lock(to.logMutex_);
  if (!to.logFile) return;  // closed meanwhile
  to.logFile->SeekEnd();
  to.logFile->Write(line.data(), static_cast<int>(line.size()));
}

}  // namespace brenko
