// Calls taken in over TCP: a listening socket beside the modem, each
// connection served as an answered call on a link object of its own (the
// modem's line is never touched), into its station's inbox. A listener may
// face the internet: only the secure call of a paired station is taken,
// the whole identification has a time limit, connections are bounded at
// once and per address, and an address whose callers keep failing their
// identification waits longer before each new one is heard. Each call holds
// its station's claim as a modem line's call does, and goes into the call
// history as line 0.
#pragma once
#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "config/configuration.h"
#include "link/modem_link.h"
#include "platform/tcp_stream.h"
#include "sched/call_record.h"
#include "sched/front_end.h"
#include "sched/station_claims.h"

namespace brenko {

struct TcpListenLimits {
  int identifyMs = 30000;  // from the connection to the end of the identification
  int connections = 16;    // served at once
  int perAddress = 2;      // served at once from one address
  // An address's failed identifications in a row make each next one wait
  // firstPauseMs, doubled with each further failure, at most maxPauseMs.
  int firstPauseMs = 1000;
  int maxPauseMs = 60000;
};

class TcpListener {
 public:
  // `offer`: how the modem's link identifies itself (features, costs, the
  // policies); each connection's link answers alike, held to the secure
  // call. `claims`: the ones the modem's lines take; `recordCall` keeps
  // each call's record (any thread); `sendingOverTcp` tells whether a call
  // of ours over TCP holds the station's claim: such a call only sends (a
  // listener takes in alone), so its station's own call is served beside it,
  // and two stations that call each other at once both get through.
  TcpListener(Configuration& config, FrontEnd& frontEnd, const ModemLink::Offer& offer, StationClaims& claims,
              std::function<void(const CallRecord&)> recordCall,
              std::function<bool(const std::string& login)> sendingOverTcp, TcpListenLimits limits = {});
  ~TcpListener();
  TcpListener(const TcpListener&) = delete;
  TcpListener& operator=(const TcpListener&) = delete;

  // Listens at `address` ("host:port", "[::1]:port"); false, journalled,
  // when it cannot.
  bool Start(const std::string& address);
  // The port listened on (the system's choice for port 0).
  int Port() const { return port_; }
  // Connections being served now.
  int Serving();

 private:
  void AcceptLoop();
  // The connection's own thread.
  void Serve(std::unique_ptr<TcpStream> connection, std::string host);
  bool Admit(const std::string& host);
  void Release(const std::string& host, bool identified);
  int PauseMsFor(const std::string& host);
  // Sleeps `ms` unless the listener stops meanwhile; false when it stops.
  bool Sleep(int ms);
  // Identifies the caller and serves it under its station's claim, filling
  // in `record`; true once it identified.
  bool Answer(std::unique_ptr<TcpStream> connection, const std::string& from, CallRecord& record);
  void TellBusy(const StationRecord& station, const std::string& from, CallRecord& record);

  Configuration& config_;
  FrontEnd& frontEnd_;
  ModemLink::Offer offer_;
  StationClaims& claims_;
  std::function<void(const CallRecord&)> recordCall_;
  std::function<bool(const std::string&)> sendingOverTcp_;
  TcpListenLimits limits_;
  std::unique_ptr<TcpListenSocket> socket_;
  int port_ = 0;
  std::thread acceptor_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool stopping_ = false;
  int serving_ = 0;
  std::map<std::string, int> servingFrom_;  // by address
  std::map<std::string, int> failuresFrom_; // in a row, by address
};

}  // namespace brenko
