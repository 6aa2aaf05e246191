#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

// Reads time stamps of the fixed form "yyyy-MM-dd HH:mm:ss" as local time
// (the TZ in force when the reader is made and used) and gives seconds since
// 1970-01-01 00:00:00 UTC.
//
// The match is strict: the text must be exactly the 19 characters of the
// form, each number with its full count of digits, month 01-12, a day that
// exists in that month, hour 00-23, minutes and seconds 00-59. Anything else,
// characters after the seconds included, is no time stamp.
//
// Converting local time through mktime for every record is slow (it consults
// the time zone, and the file system, on each call), so the reader converts
// the start and the end of each day once and adds the time of day itself
// whenever the zone's offset is the same throughout that day. Days holding a
// zone change are taken an hour at a time the same way, and an hour holding
// one goes through mktime record by record.
class DateReader {
 public:
  std::optional<double> read(std::string_view text);

 private:
  // A span of local time (a day or an hour) converted once.
  struct Span {
    int64_t key = -1;
    int64_t start = 0;     // seconds since 1970 of the span's first second
    bool uniform = false;  // the zone's offset is the same throughout
  };
  static const Span& lookup(std::array<Span, 512>& cache, int64_t key, int year, int month,
                            int day, int hour, int lastHour, int64_t length);

  std::array<Span, 512> days_{};
  std::array<Span, 512> hours_{};
};

// Local time to seconds since 1970, as mktime with the zone's own choice of
// daylight saving time; nothing when mktime cannot represent it.
std::optional<double> localTimeToSeconds(int year, int month, int day, int hour, int minute,
                                         int second);
