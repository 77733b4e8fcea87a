/*
 * Takes TCP connections and serves each admitted one on a detached thread as an incoming call.
 * AcceptLoop has Admit count a connection against the limits; Serve then makes it wait if its
 * address failed before, runs the call in Answer, hands on the record and gives the place back
 * through Release. mutex_ guards the counters, both address maps and the stop flag, and changed_
 * announces a stop as well as a finished connection. The detached threads use this object, so the
 * destructor waits until serving_ is 0.
 */
#include "sched/tcp_listener.h"

#include <algorithm>

#include "platform/field_text.h"
#include "sched/journal_text.h"

namespace brenko {

namespace {

// How long Accept waits before it looks whether the listener stops.
constexpr int kAcceptLookMs = 200;
// The addresses whose failed identifications are remembered at most.
constexpr size_t kMostAddressesKept = 4096;

// What the connection's link tells: why its identification failed, and
// each file that came.
class ConnectionEvents final : public LinkEvents {
 public:
  ConnectionEvents(FrontEnd& frontEnd, std::string from) : frontEnd_(frontEnd), from_(std::move(from)) {}
  void IdentificationFailed(Refusal why, const std::string& who) override {
    refusal_ = why;
    login_ = who;
  }
  void FileReceiveEnded(const ReceiveReport& report) override {
    JournalLine line = ReceiveEndLine(report, station, inbox);
    // A stored file adds to the totals and one already held changes nothing. Any other end leaves
    // its text in trouble, where a later one replaces it.
    if (report.end == ReceiveEnd::Stored) {
      ++files;
      bytes += report.size;
    } else if (report.end != ReceiveEnd::AlreadyHeld) {
      trouble = line.text;
    }
    frontEnd_.Journal(line.level, line.text + " (over TCP from " + from_ + ")");
  }
  bool refused() const { return refusal_.has_value(); }
  Refusal refusal() const { return *refusal_; }
  const std::string& login() const { return login_; }
  std::string station, inbox;
  // What came in, and why a file did not come whole.
  int files = 0;
  int64_t bytes = 0;
  std::string trouble;

 private:
  FrontEnd& frontEnd_;
  std::string from_;
  std::optional<Refusal> refusal_;
  std::string login_;
};

// An empty login matches nobody, so a caller who gave none is not taken for a record whose login
// field is blank. The first match wins.
std::string NameOfLogin(const StationList& table, const std::string& login) {
  for (const StationRecord& r : table)
    if (!login.empty() && FieldText(r.login) == login) return FieldText(r.name);
  return {};
}

}  // namespace

TcpListener::TcpListener(Configuration& config, FrontEnd& frontEnd, const ModemLink::Offer& offer,
                         StationClaims& claims, std::function<void(const CallRecord&)> recordCall,
                         std::function<bool(const std::string&)> sendingOverTcp, TcpListenLimits limits)
    : config_(config),
      frontEnd_(frontEnd),
      offer_(offer),
      claims_(claims),
      recordCall_(std::move(recordCall)),
      sendingOverTcp_(std::move(sendingOverTcp)),
      limits_(limits) {}

TcpListener::~TcpListener() {
  {
    // The flag is set under the lock so that no thread in Sleep misses it. The acceptor is joined
    // before the count is awaited, as it could otherwise admit a connection after the count
    // reached 0. A call under way is waited for, not cut.
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  if (acceptor_.joinable()) acceptor_.join();
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [this] { return serving_ == 0; });
}

bool TcpListener::Start(const std::string& address) {
  std::string host, port, why;
  if (!SplitHostPort(address, host, port))
    why = "not of the form host:port";
  else
    socket_ = ListenTcp(host, port, why);
  if (!socket_) {
    frontEnd_.Journal(JournalLevel::Error, "calls over TCP cannot be taken at " + address + ": " + why);
    return false;
  }
  port_ = socket_->Port();
  frontEnd_.Journal(JournalLevel::Info, "taking calls over TCP at " + host + ":" + std::to_string(port_));
  // Started last, because the thread uses socket_ without taking the lock.
  acceptor_ = std::thread([this] { AcceptLoop(); });
  return true;
}

int TcpListener::Serving() {
  std::lock_guard<std::mutex> lock(mutex_);
  return serving_;
}

void TcpListener::AcceptLoop() {
  for (;;) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (stopping_) return;
    }
    std::unique_ptr<TcpStream> connection = socket_->Accept(kAcceptLookMs);
    if (!connection) continue;
    std::string host, port;
    // The limits go by host alone, since connections from one machine differ in their port. An
    // address that does not split is used whole.
    if (!SplitHostPort(connection->PeerAddress(), host, port)) host = connection->PeerAddress();
    // Refused at once, so that a flood holds no more than the bounds.
    if (!Admit(host)) continue;
    // Admit has counted the connection already, so the destructor waits for this thread even if it
    // has not begun to run.
    std::thread([this, c = std::move(connection), host]() mutable { Serve(std::move(c), host); }).detach();
  }
}

bool TcpListener::Admit(const std::string& host) {
  // Each true must be matched by one Release, or the place stays taken and the destructor never
  // ends. With the default limits a third connection at once from one address is closed, and so is
  // a seventeenth overall.
  std::lock_guard<std::mutex> lock(mutex_);
  if (serving_ >= limits_.connections || servingFrom_[host] >= limits_.perAddress) {
    frontEnd_.Journal(JournalLevel::Warning, "a connection over TCP from " + host + " was closed: " +
                                                 (serving_ >= limits_.connections ? "too many connections at once"
                                                                                  : "too many from that address"));
    return false;
  }
  ++serving_;
  ++servingFrom_[host];
  return true;
}

// Told under the lock: the destructor may end the moment serving_ is 0.
void TcpListener::Release(const std::string& host, bool identified) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (--servingFrom_[host] == 0) servingFrom_.erase(host);
  if (identified) {
    failuresFrom_.erase(host);
  } else {
    // Bounded, whatever the number of addresses that fail: one that has to
    // make room forgets some other address's failures.
    if (failuresFrom_.size() >= kMostAddressesKept && !failuresFrom_.count(host))
      failuresFrom_.erase(failuresFrom_.begin());
    ++failuresFrom_[host];
  }
  --serving_;
  changed_.notify_all();
}

int TcpListener::PauseMsFor(const std::string& host) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = failuresFrom_.find(host);
  if (it == failuresFrom_.end()) return 0;
  // With the default limits one failure gives 1000 ms, two 2000 and three 4000; seven would give
  // 64000 and are held to 60000. The loop stops at the bound, so a long row of failures cannot
  // overflow.
  int64_t ms = limits_.firstPauseMs;
  for (int i = 1; i < it->second && ms < limits_.maxPauseMs; ++i) ms *= 2;
  return int(std::min<int64_t>(ms, limits_.maxPauseMs));
}

bool TcpListener::Sleep(int ms) {
  std::unique_lock<std::mutex> lock(mutex_);
  // wait_for returns the predicate's value, so a stop ends the pause at once and gives false. A
  // notify for a finished connection leaves stopping_ unset, and the pause goes on.
  return !changed_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return stopping_; });
}

void TcpListener::Serve(std::unique_ptr<TcpStream> connection, std::string host) {
  const std::string from = connection->PeerAddress();
  // The wait is the connection's: its bounds hold it, nothing else waits.
  if (int pauseMs = PauseMsFor(host)) {
    frontEnd_.Journal(JournalLevel::Warning, "a caller over TCP from " + from + " waits " +
                                                 std::to_string(pauseMs / 1000.0).substr(0, 4) +
                                                 " s: identifications from that address failed before");
    if (!Sleep(pauseMs)) {
      // Passes true although nobody identified, so that no failure is counted against a caller
      // that was never heard.
      Release(host, true);
      return;
    }
  }
  CallRecord record;
  record.line = 0;
  record.outgoing = false;
  const bool identified = Answer(std::move(connection), from, record);
  // Must come before Release: once serving_ is 0 the destructor may finish, and recordCall_ goes
  // with the object.
  recordCall_(record);
  Release(host, identified);
}

bool TcpListener::Answer(std::unique_ptr<TcpStream> connection, const std::string& from, CallRecord& record) {
  // Declared before link and so destroyed after it, because link.events points here.
  ConnectionEvents events(frontEnd_, from);
  ModemLink link;
  link.offer = offer_;
  // Its files go out when it is called: this call only takes in.
  link.offer.features = uint16_t(link.offer.features & ~kFeatureBothWays);
  link.events = &events;
  record.start = link.clock().Now();
  const uint64_t connectedMs = link.clock().TickMs();
  TcpStream& line = *connection;
  // The limit starts after any pause in Serve, so waiting does not use it up. The reference is
  // taken before the link gets the stream, because the limit has to be lifted once the
  // identification is over.
  line.CutAt(link.clock().TickMs() + uint64_t(limits_.identifyMs));
  link.AttachTcpCall(std::move(connection));
  StationSnapshot table = config_.stations.Snapshot();
  int32_t index = -1;
  const int32_t count = config_.UsableCount(*table);
  const bool identified = link.VerifyCaller(table->data(), count, index) && index >= 0 && index < count;
  line.CutAt(0);
  // Held to the hang-up, as a modem line's call holds it.
  std::unique_ptr<StationClaim> claim;
  if (identified) {
    const StationRecord station = Terminated((*table)[index]);
    // Both are set before ReceiveFiles, as FileReceiveEnded uses them for its journal lines.
    events.station = record.station = station.name;
    events.inbox = station.inboxDir;
    record.protocol = link.extended() ? "extended" : "basic";
    record.secure = link.secured();
    claim = claims_.TryClaim(station.login);
    if (claim || sendingOverTcp_(station.login)) {
      frontEnd_.Journal(JournalLevel::Info, std::string("call over TCP from station ") + station.name + " at " + from);
      if (!link.ReceiveFiles(station.inboxDir)) record.result = "broke off";
    } else {
      // The result stays true here: a busy station has identified itself, so Release clears its
      // address's failures.
      TellBusy(station, from, record);
    }
  } else {
    record.result = "refused";
    // Names the station whose login was given, though the caller did not prove to be it; empty
    // when no record fits.
    record.station = NameOfLogin(*table, events.login());
    record.cause = events.refused() ? RefusalText(events.refusal(), false, record.station, events.login())
                                    : "a caller was refused at the identification";
    frontEnd_.Journal(JournalLevel::Warning, record.cause + " (over TCP from " + from + ")");
  }
  link.HangUp();
  record.lineMs = link.clock().TickMs() - connectedMs;
  record.end = link.clock().Now();
  AddReceived(record, events.files, events.bytes, events.trouble);
  return identified;
}

// The station is in a call already, on a modem line or another host: the
// call ends before anything is stored, and the caller tries again soon.
void TcpListener::TellBusy(const StationRecord& station, const std::string& from, CallRecord& record) {
  // Empty trouble means the claim is held elsewhere, which is ordinary and journalled as Info;
  // otherwise claiming itself failed, hence Error.
  const std::string trouble = claims_.trouble();
  record.result = "busy";
  record.cause = "station " + std::string(station.name) +
                 (trouble.empty() ? " is in a call on another line or host" : " cannot be claimed (" + trouble + ")") +
                 "; its call was ended, it calls again";
  frontEnd_.Journal(trouble.empty() ? JournalLevel::Info : JournalLevel::Error,
                    "call over TCP from " + record.cause + " (from " + from + ")");
}

}  // namespace brenko
