// Dialing a station at its numbers in turn: the phone of its record first,
// then the other numbers an admin gave it in stations.opt.
#include <string>
#include <vector>

#include "config/station_options.h"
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

bool Scheduler::DialStation(const StationRecord& station) {
  const std::vector<std::string> numbers = NumbersOf(station, config_.programDir);
  for (size_t i = 0; i < numbers.size(); ++i) {
    if (i > 0)
      frontEnd_.Journal(JournalLevel::Warning, std::string("no connection with station ") + station.name + " at " +
                                                   numbers[i - 1] + ": " + DialResultText(watch_.lastDialResult()) +
                                                   "; calling it at " + numbers[i]);
    if (link_.Dial(numbers[i].c_str(), config_.settings.dialAttempts, config_.settings.toneDial != 0)) return true;
  }
  return false;
}

}  // namespace brenko
