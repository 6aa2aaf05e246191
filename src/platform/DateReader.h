#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

#include "platform/TimeZone.h"

// Reads time stamps of the fixed form "yyyy-MM-dd HH:mm:ss" as local time in
// the zone it is given (the process's local zone as it stands when the
// reader is made, when none is given) and gives seconds since 1970-01-01
// 00:00:00 UTC, as mktime would in that zone (TimeZone::toSeconds).
//
// The match is strict: the text must be exactly the 19 characters of the
// form, each number with its full count of digits, month 01-12, a day that
// exists in that month, hour 00-23, minutes and seconds 00-59. Anything else,
// characters after the seconds included, is no time stamp.
//
// Converting local time for every record is slow, so the reader converts
// the start and the end of each day once and adds the time of day itself
// whenever the zone's offset is the same throughout that day. Days holding a
// zone change are taken an hour at a time the same way, and an hour holding
// one is converted record by record.
// The one check of the native time stamp's form: the fields of a text that
// is exactly the 19 characters of "yyyy-MM-dd HH:mm:ss", digits where the
// form has them, nothing else; no value otherwise. The form alone: whether
// the fields name a moment of the calendar is nativeStampInRange's.
std::optional<CivilTime> nativeStampFields(std::string_view text);
// Month 01-12, a day that exists in that month, hour 00-23, minutes and
// seconds 00-59.
bool nativeStampInRange(const CivilTime& fields);
// A text the date reader reads: a stamp of the form with its fields in
// range (as read() takes it, but for the conversion).
bool isNativeStamp(std::string_view text);

class DateReader {
 public:
  DateReader() : DateReader(TimeZone::local()) {}
  explicit DateReader(TimeZone zone) : zone_(std::move(zone)) {}

  std::optional<double> read(std::string_view text);
  const TimeZone& zone() const { return zone_; }

 private:
  // A span of local time (a day or an hour) converted once.
  struct Span {
    int64_t key = -1;
    int64_t start = 0;     // seconds since 1970 of the span's first second
    bool uniform = false;  // the zone's offset is the same throughout
  };
  const Span& lookup(std::array<Span, 512>& cache, int64_t key, int year, int month, int day,
                     int hour, int lastHour, int64_t length) const;

  TimeZone zone_;
  std::array<Span, 512> days_{};
  std::array<Span, 512> hours_{};
};
