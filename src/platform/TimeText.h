#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/DateReader.h"
#include "platform/TimeZone.h"

// Reads the time texts of the data formats beside the native one and gives
// seconds since 1970-01-01 00:00:00 UTC. Accepted, the whole text and
// nothing else (no white space around it):
//
//   2004-04-15T05:56:01       ISO 8601; 'T' or 't'; the seconds may be left
//   2004-04-15T05:56          out, and may carry a fraction (.5, .123456)
//   2004-04-15T05:56:01.25Z   'Z' or 'z' is UTC
//   2004-04-15T05:56:01+02:00 an offset east (+) or west (-) of UTC, as
//   ...+0200  ...-05          ±hh:mm, ±hhmm or ±hh (at most 23:59)
//   2004-04-15 05:56:01       the same with a space in place of the 'T'
//   2004-04-15                the start of that day
//   1082008561  -3.5  0  1e9  a plain number of seconds: any origin, any
//                             sign, a fraction or an exponent
//
// Dates must exist (no 31 April), hours 00-23, minutes and seconds 00-59.
// A plain number must be finite and within ±2^53 (beyond that, whole
// seconds no longer have a number of their own); "inf", "nan" and
// hexadecimal are no numbers here. Decimal points are '.', whatever the
// locale.
//
// A date-time without a zone is read in the reader's zone (the process's
// local zone as it stands when the reader is made, when none is given).
// Local time costs two conversions per distinct day, not one per record: a
// day whose offset from UTC stays the same is converted once, as the
// DateReader does, and a day holding a zone change goes through the
// DateReader itself.
class TimeTextReader {
 public:
  TimeTextReader() : TimeTextReader(TimeZone::local()) {}
  explicit TimeTextReader(const TimeZone& zone) : zone_(zone), local_(zone) {}

  std::optional<double> read(std::string_view text);

  const TimeZone& zone() const { return zone_; }

 private:
  // A day of local time whose offset from UTC is the same throughout.
  struct LocalDay {
    bool known = false;
    bool uniform = false;
    int64_t day = 0;    // days since 1970-01-01
    int64_t start = 0;  // seconds since 1970 of its first second
  };

  TimeZone zone_;
  std::array<LocalDay, 512> localDays_{};
  DateReader local_;
};

// A plain number of seconds, as TimeTextReader reads one.
std::optional<double> secondsFromNumberText(std::string_view text);

// `time` (seconds since 1970) as "yyyy-MM-dd HH:mm:ss" on the clock of
// `zone`, the fraction of a second dropped (rounded down); with `naming`,
// the zone's abbreviation follows after a space ("2004-05-26 14:00:00
// UTC"). Nothing for a time that is no number or beyond the calendar's
// reach.
std::optional<std::string> dateTimeText(double time, const TimeZone& zone, bool naming = false);

// The days from 1970-01-01 to the given date of the proleptic Gregorian
// calendar (negative before it).
int64_t daysFromCivil(int year, int month, int day);
