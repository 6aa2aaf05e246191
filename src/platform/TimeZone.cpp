#include "platform/TimeZone.h"

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <ctime>

namespace {

using Instant = cctz::time_point<cctz::seconds>;

Instant instant(int64_t seconds) { return Instant(cctz::seconds(seconds)); }
int64_t secondsOf(const Instant& at) { return at.time_since_epoch().count(); }

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// A POSIX TZ text's zone abbreviation at `at`: three letters or more, or
// any text of three or more in <>. Gives the position after it, or npos.
size_t abbreviationEnd(std::string_view text, size_t at, std::string* abbreviation) {
  size_t end = at;
  if (at < text.size() && text[at] == '<') {
    end = text.find('>', at);
    if (end == std::string_view::npos || end - at - 1 < 3) return std::string_view::npos;
    if (abbreviation != nullptr) *abbreviation = std::string(text.substr(at + 1, end - at - 1));
    return end + 1;
  }
  while (end < text.size() && isLetter(text[end])) ++end;
  if (end - at < 3) return std::string_view::npos;
  if (abbreviation != nullptr) *abbreviation = std::string(text.substr(at, end - at));
  return end;
}

// A TZ text's offset at `at`, [+-]hh[:mm[:ss]] hours west of UTC: seconds
// east of UTC and the position after it, or npos.
size_t offsetEnd(std::string_view text, size_t at, int* east) {
  int sign = 1;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
    if (text[at] == '-') sign = -1;
    ++at;
  }
  int parts[3] = {0, 0, 0};
  for (int part = 0; part < 3; ++part) {
    if (part > 0) {
      if (at >= text.size() || text[at] != ':') break;
      ++at;
    }
    const size_t start = at;
    while (at < text.size() && isDigit(text[at]) && at - start < 2) {
      parts[part] = parts[part] * 10 + (text[at] - '0');
      ++at;
    }
    if (at == start) return std::string_view::npos;
  }
  if (parts[0] > 24 || parts[1] > 59 || parts[2] > 59) return std::string_view::npos;
  *east = -sign * (parts[0] * 3600 + parts[1] * 60 + parts[2]);
  return at;
}

// A TZ text of a fixed offset ("JST-9", "UTC0", "<+0330>-3:30"): its
// offset east of UTC and abbreviation.
bool readFixedZone(std::string_view text, int* east, std::string* abbreviation) {
  const size_t afterName = abbreviationEnd(text, 0, abbreviation);
  if (afterName == std::string_view::npos) return false;
  const size_t end = offsetEnd(text, afterName, east);
  return end == text.size();
}

// A TZ text that gives daylight saving time after its offset
// ("EST5EDT,M3.2.0,M11.1.0", "CET-1CEST"): the C library reads it, no
// zone object here does.
bool isZoneTextWithDaylightTime(std::string_view text) {
  int east = 0;
  size_t at = abbreviationEnd(text, 0, nullptr);
  if (at == std::string_view::npos) return false;
  at = offsetEnd(text, at, &east);
  return at != std::string_view::npos && at < text.size() &&
         abbreviationEnd(text, at, nullptr) != std::string_view::npos;
}

// A zone of the database by name (or, for the local zone, by path).
// cctz's own "Fixed/UTC+hh:mm:ss" names are no names of the C library.
bool loadDatabaseZone(const std::string& name, cctz::time_zone* zone) {
  if (name.rfind("Fixed/", 0) == 0) return false;
  return cctz::load_time_zone(name, zone);
}

}  // namespace

std::optional<double> localTimeToSeconds(int year, int month, int day, int hour, int minute,
                                         int second) {
  tm fields{};
  fields.tm_year = year - 1900;
  fields.tm_mon = month - 1;
  fields.tm_mday = day;
  fields.tm_hour = hour;
  fields.tm_min = minute;
  fields.tm_sec = second;
  fields.tm_isdst = -1;
  fields.tm_wday = -1;
  errno = 0;
  time_t seconds = mktime(&fields);
  // -1 is also a valid moment (23:59:59 UTC on 1969-12-31); mktime then
  // leaves errno alone and fills in the weekday.
  if (seconds == static_cast<time_t>(-1) && (errno != 0 || fields.tm_wday < 0)) {
    return std::nullopt;
  }
  return static_cast<double>(seconds);
}

TimeZone::TimeZone() : zone_(cctz::utc_time_zone()) {}

TimeZone TimeZone::utc() { return TimeZone(); }

TimeZone TimeZone::local() {
  TimeZone zone;
  const char* tz = std::getenv("TZ");
  zone.name_ = tz != nullptr ? tz : "";
  std::string text = zone.name_;
  if (tz == nullptr) {
    text = "/etc/localtime";
  } else if (!text.empty() && text.front() == ':') {
    text.erase(0, 1);
  }
  // The C library reads an empty TZ as UTC; a name first as a file of the
  // database, then as a TZ text.
  if (text.empty()) return zone;
  int east = 0;
  if (loadDatabaseZone(text, &zone.zone_)) {
    zone.kind_ = Kind::Zone;
  } else if (readFixedZone(text, &east, &zone.fixedAbbreviation_)) {
    zone.kind_ = Kind::Zone;
    zone.zone_ = cctz::fixed_time_zone(cctz::seconds(east));
  } else {
    zone.kind_ = Kind::CLibrary;
  }
  return zone;
}

std::optional<TimeZone> TimeZone::named(std::string_view name, std::string* why) {
  std::string text(name);
  if (!text.empty() && text.front() == ':') text.erase(0, 1);
  if (text == "UTC") return utc();
  // The process's own TZ text is its local zone, whatever it holds.
  if (const char* tz = std::getenv("TZ"); tz != nullptr && *tz != '\0' && name == tz) return local();
  TimeZone zone;
  zone.name_ = std::string(name);
  zone.kind_ = Kind::Zone;
  int east = 0;
  // Names stay inside the database: no path of its own, no way out of it.
  const bool path = text.empty() || text.front() == '/' || text.find("..") != std::string::npos;
  if (!path && loadDatabaseZone(text, &zone.zone_)) return zone;
  if (readFixedZone(text, &east, &zone.fixedAbbreviation_)) {
    zone.zone_ = cctz::fixed_time_zone(cctz::seconds(east));
    return zone;
  }
  if (why != nullptr) {
    if (isZoneTextWithDaylightTime(text)) {
      *why = "the TZ text '" + std::string(name) +
             "' has daylight saving time, which only TZ itself can give; name a zone of the "
             "database instead (such as Europe/Berlin)";
    } else {
      *why = "unknown time zone '" + std::string(name) + "'";
    }
  }
  return std::nullopt;
}

bool TimeZone::operator==(const TimeZone& other) const {
  return kind_ == other.kind_ && name_ == other.name_;
}

std::optional<int64_t> TimeZone::toSeconds(const CivilTime& time) const {
  if (kind_ == Kind::CLibrary) {
    if (time.year < INT_MIN + 1900 || time.year > INT_MAX) return std::nullopt;
    const std::optional<double> seconds =
        localTimeToSeconds(static_cast<int>(time.year), time.month, time.day, time.hour,
                           time.minute, time.second);
    if (!seconds) return std::nullopt;
    return static_cast<int64_t>(*seconds);
  }
  const cctz::civil_second civil(time.year, time.month, time.day, time.hour, time.minute,
                                 time.second);
  // For a time skipped or shown twice, `pre` reads it at the offset in
  // force before the change.
  return secondsOf(zone_.lookup(civil).pre);
}

bool TimeZone::sameOffsetBetween(int64_t first, int64_t last) const {
  if (kind_ != Kind::Zone) return true;  // UTC; the C library's reader checks for itself
  cctz::time_zone::civil_transition change;
  if (!zone_.next_transition(instant(first), &change)) return true;
  return secondsOf(zone_.lookup(change.to).trans) > last;
}

std::optional<CivilTime> TimeZone::toCivil(int64_t seconds, std::string* abbreviation) const {
  CivilTime civil;
  if (kind_ == Kind::CLibrary) {
    const time_t at = static_cast<time_t>(seconds);
    tm parts{};
    if (localtime_r(&at, &parts) == nullptr) return std::nullopt;
    civil.year = static_cast<int64_t>(parts.tm_year) + 1900;
    civil.month = parts.tm_mon + 1;
    civil.day = parts.tm_mday;
    civil.hour = parts.tm_hour;
    civil.minute = parts.tm_min;
    civil.second = parts.tm_sec;
    if (abbreviation != nullptr) *abbreviation = parts.tm_zone != nullptr ? parts.tm_zone : "";
    return civil;
  }
  const cctz::time_zone::absolute_lookup found = zone_.lookup(instant(seconds));
  // The C library's calendar counts years from 1900 in an int.
  if (found.cs.year() - 1900 < INT_MIN || found.cs.year() - 1900 > INT_MAX) return std::nullopt;
  civil.year = found.cs.year();
  civil.month = found.cs.month();
  civil.day = found.cs.day();
  civil.hour = found.cs.hour();
  civil.minute = found.cs.minute();
  civil.second = found.cs.second();
  if (abbreviation != nullptr) {
    *abbreviation = kind_ == Kind::Utc             ? std::string("UTC")
                    : !fixedAbbreviation_.empty() ? fixedAbbreviation_
                                                  : std::string(found.abbr);
  }
  return civil;
}
