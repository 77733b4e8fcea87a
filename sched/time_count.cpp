/*
 * Converts between calendar dates, counts of days or minutes, Unix seconds and ISO text.
 * LocalMinutes and FromLocalMinutes stay in local time; UnixSeconds takes the zone offset off.
 */
#include "sched/time_count.h"

#include <cstdio>

namespace brenko {

namespace {

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's
// days_from_civil) and back.
int64_t DaysFromCivil(int64_t y, int m, int d) {
  // Years are counted from March, so a leap day comes last and January and February belong to the
  // year before. 1970-01-01 becomes day 306 of year 1969, and the sum comes to 719468 - 719468 =
  // 0.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

void CivilFromDays(int64_t z, int& y, int& m, int& d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  d = int(doy - (153 * mp + 2) / 5 + 1);
  m = int(mp < 10 ? mp + 3 : mp - 9);
  y = int(yoe + era * 400 + (m <= 2));
}

// Rounds down where plain division rounds towards zero: minute -1 falls on day -1, not 0, and so
// becomes 23:59 on 1969-12-31.
int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

}  // namespace

int64_t DayNumber(const LocalTime& t) { return DaysFromCivil(t.year, t.month, t.day); }

LocalTime DayDate(int64_t dayNumber) {
  LocalTime t;
  CivilFromDays(dayNumber, t.year, t.month, t.day);
  return t;
}

int64_t LocalMinutes(const LocalTime& t) {
  return DayNumber(t) * 1440 + t.hour * 60 + t.minute;
}

int64_t UnixSeconds(const LocalTime& t) { return (LocalMinutes(t) - t.utcOffsetMinutes) * 60 + t.second; }

LocalTime FromLocalMinutes(int64_t minutes, const LocalTime& zone) {
  LocalTime t;
  const int64_t days = FloorDiv(minutes, 1440);
  CivilFromDays(days, t.year, t.month, t.day);
  const int inDay = int(minutes - days * 1440);
  t.hour = inDay / 60;
  t.minute = inDay % 60;
  t.utcOffsetMinutes = zone.utcOffsetMinutes;
  return t;
}

bool ParseIsoTime(const std::string& text, LocalTime& t) {
  LocalTime r;
  char sign = 0;
  int offsetHours = 0, offsetMinutes = 0, used = 0;
  // %n is not among the 9 results; it gives the length read, so trailing text is refused. On
  // failure t stays untouched.
  if (std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%c%2d:%2d%n", &r.year, &r.month, &r.day, &r.hour, &r.minute,
                  &r.second, &sign, &offsetHours, &offsetMinutes, &used) != 9 ||
      used != int(text.size()) || (sign != '+' && sign != '-') || r.month < 1 || r.month > 12 || r.day < 1 ||
      r.day > 31)
    return false;
  // The sign covers hours and minutes alike: -03:30 gives -210.
  r.utcOffsetMinutes = (sign == '-' ? -1 : 1) * (offsetHours * 60 + offsetMinutes);
  t = r;
  return true;
}

}  // namespace brenko
