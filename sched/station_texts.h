// Station records as the workers use them: every text field ends in a zero
// within its field, even in a record read from a damaged config.bin.
#pragma once

#include <algorithm>
#include <string_view>

#include "config/records.h"

// A text field up to its zero, or its last byte when a damaged record has
// none: read in place, for the scan's many stations.
template <size_t N>
std::string_view FieldText(const char (&field)[N]) {
  return {field, size_t(std::find(field, field + N - 1, '\0') - field)};
}

inline StationRecord Terminated(const StationRecord& station) {
  StationRecord copy = station;
  copy.name[sizeof copy.name - 1] = 0;
  copy.inboxDir[sizeof copy.inboxDir - 1] = 0;
  copy.outboxDir[sizeof copy.outboxDir - 1] = 0;
  copy.phone[sizeof copy.phone - 1] = 0;
  copy.login[sizeof copy.login - 1] = 0;
  copy.password[sizeof copy.password - 1] = 0;
  return copy;
}
