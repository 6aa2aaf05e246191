#pragma once

#include <cctz/time_zone.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// A date and a time of day on a zone's clock.
struct CivilTime {
  int64_t year = 1970;
  int month = 1, day = 1, hour = 0, minute = 0, second = 0;
  bool operator==(const CivilTime&) const = default;
};

// A time zone as a value: the readers of time stamps and everything that
// shows a date are handed one, so that nothing depends on the process's TZ
// changing under them. Copies are cheap and may be used on any thread at
// once (the zone database's rules are shared read-only; the library loads
// each zone once).
//
// A zone is UTC, a zone of the database (Europe/Berlin; through cctz), a
// fixed offset written as a POSIX TZ text (JST-9, UTC0, <+0330>-3:30), or
// the process's own zone when TZ holds something no zone object can
// represent (a TZ text with daylight saving time, EST5EDT,M3.2.0,M11.1.0):
// that one is the C library's (mktime, localtime_r), which reads TZ as it
// stands. The program never changes TZ, so that stays safe on any thread.
class TimeZone {
 public:
  // UTC.
  TimeZone();
  static TimeZone utc();
  // The process's local zone as mktime sees it now: the zone TZ names, or
  // /etc/localtime when TZ is not set.
  static TimeZone local();
  // A zone by name: a zone of the database (Europe/Berlin, UTC, with or
  // without a leading ':'), a fixed offset as a TZ text (JST-9), or the
  // process's own TZ text whatever it is. Nothing for anything else, with
  // the reason in `why` ("unknown time zone 'Mars/Olympus'").
  static std::optional<TimeZone> named(std::string_view name, std::string* why = nullptr);

  // Local time on this zone's clock to seconds since 1970, as mktime reads
  // it with the zone's own choice of daylight saving time: a time that the
  // clocks skip when they go forward is read at the offset in force before
  // the change (02:30 on the night Berlin moves to summer time is 01:30
  // UTC), and a time that they show twice when they go back is read at the
  // first of the two, with the offset before the change (what mktime gives
  // when its previous reading was before the change, as in a file in time
  // order; mktime keeps the offset of its previous call as its first guess).
  // Nothing when the time cannot be represented.
  std::optional<int64_t> toSeconds(const CivilTime& time) const;
  // Whether the offset from UTC stays the same from `first` to `last`
  // (seconds since 1970, both included).
  bool sameOffsetBetween(int64_t first, int64_t last) const;
  // Seconds since 1970 to the zone's clock, and the abbreviation in force
  // then (CEST, UTC, +0330); nothing where the C library's calendar ends
  // (a year beyond the reach of an int).
  std::optional<CivilTime> toCivil(int64_t seconds, std::string* abbreviation = nullptr) const;

  // The name the zone was made from ("UTC", "Europe/Berlin", "JST-9"; for
  // local(), TZ's text, empty when TZ is not set).
  const std::string& name() const { return name_; }
  bool isUtc() const { return kind_ == Kind::Utc; }
  // Whether this zone is the C library's reading of TZ.
  bool usesCLibrary() const { return kind_ == Kind::CLibrary; }

  bool operator==(const TimeZone& other) const;

 private:
  enum class Kind { Utc, Zone, CLibrary };
  Kind kind_ = Kind::Utc;
  std::string name_ = "UTC";
  cctz::time_zone zone_;
  // The abbreviation of a fixed offset given as a TZ text (JST of JST-9).
  std::string fixedAbbreviation_;
};

// Local time to seconds since 1970 through the C library's mktime, in the
// process's zone (TZ); nothing when mktime cannot represent it.
std::optional<double> localTimeToSeconds(int year, int month, int day, int hour, int minute,
                                         int second);
