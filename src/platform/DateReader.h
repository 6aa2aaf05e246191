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
// the time zone each call), so the reader converts the start and end of each
// hour once and adds minutes and seconds itself whenever the zone's offset is
// the same throughout that hour; hours holding a zone change go through
// mktime record by record.
class DateReader {
 public:
  std::optional<double> read(std::string_view text);

 private:
  struct HourEntry {
    int64_t key = -1;
    int64_t start = 0;   // seconds since 1970 of HH:00:00
    bool uniform = false;  // offset constant through the hour
  };
  std::array<HourEntry, 1024> hours_{};
};

// The start of 1 January 1997, local time: records before it are not taken.
double loaderCutoffDate();

// Local time to seconds since 1970, as mktime with the zone's own choice of
// daylight saving time; nothing when mktime cannot represent it.
std::optional<double> localTimeToSeconds(int year, int month, int day, int hour, int minute,
                                         int second);
