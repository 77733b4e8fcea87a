// Dialing a station at its numbers in turn: the phone of its record first,
// then the other numbers an admin gave it in stations.opt.
#include <algorithm>
#include <string>
#include <vector>

#include "config/station_options.h"
#include "link/tcp_phone.h"
#include "sched/journal_text.h"
#include "sched/scheduler.h"

namespace brenko {

namespace {

std::vector<std::string> NumbersOf(const StationRecord& station, const char* programDir) {
  std::vector<std::string> numbers{station.phone};
  if (!programDir || !*programDir) return numbers;
  StationOptionsTable table;
  LoadStationOptions(programDir, table);  // one that cannot be read gives no other number
  for (const std::string& other : table.For(station.login).otherPhones) numbers.push_back(other);
  return numbers;
}

}  // namespace

bool Scheduler::CalledOverTcpAlone(const StationRecord& station) {
  const std::vector<std::string> numbers = NumbersOf(Terminated(station), config_.programDir);
  return std::all_of(numbers.begin(), numbers.end(), [](const std::string& n) { return IsTcpPhone(n); });
}

// A call over TCP must be secure; one that cannot be is never made.
bool Scheduler::SecureCallPossible(LineState& line, const StationRecord& station) {
  if (!line.link.offer.extended || !line.link.offer.secure) return false;
  return !line.link.offer.policies || line.link.offer.policies->For(station.login).offer;
}

bool Scheduler::DialStation(LineState& line, const StationRecord& station) {
  const std::vector<std::string> numbers = NumbersOf(station, config_.programDir);
  for (size_t i = 0; i < numbers.size(); ++i) {
    if (i > 0)
      frontEnd_.Journal(JournalLevel::Warning, std::string("no connection with station ") + station.name + " at " +
                                                   numbers[i - 1] + ": " + DialResultText(line.watch.lastDialResult()) +
                                                   "; calling it at " + numbers[i]);
    if (IsTcpPhone(numbers[i]) && !SecureCallPossible(line, station)) {
      frontEnd_.Journal(JournalLevel::Error, std::string("station ") + station.name + " is not called at " +
                                                 numbers[i] + ": a call over TCP must be secure, and its calls are"
                                                 " set not to be (stations.opt secure=off)");
      continue;
    }
    if (line.link.Dial(numbers[i].c_str(), config_.settings.dialAttempts, config_.settings.toneDial != 0)) return true;
    if (line.link.callerWaiting()) return false;  // the modem is a caller's now
  }
  return false;
}

}  // namespace brenko
