// Station records as the workers use them: every text field ends in a zero
// within its field, even in a record read from a damaged config.bin.
#pragma once

#include "config/records.h"
// Fields read in place, for the scan's many stations: TerminatedFieldView.
#include "platform/field_text.h"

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
