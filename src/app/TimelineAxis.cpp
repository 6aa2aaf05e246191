/*
 * Chooses how far apart the axis ticks lie and walks the range to produce them with their labels.
 * With an elapsed origin, timelineTicks hands over to a walk that adds a fixed number of seconds
 * per tick. Otherwise it picks a calendar step, rounds the range's start down to a whole step on
 * the zone's clock and advances the clock fields from there. The zone turns each position back
 * into seconds, so ticks stay on round clock times when its offset changes.
 */
#include "app/TimelineAxis.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>

namespace {

enum class Unit { Second, Minute, Hour, Day, Month, Year };

// The calendar walk moves by unit and count, because a month or a year has no fixed length. The
// elapsed walk uses seconds as its real stride, which is exact for the steps up to 7 days that it
// takes from the table.
struct Step {
  Unit unit;
  int64_t count;
  double seconds;  // its nominal length, to choose it by
};

constexpr double kDay = 86400.0;

// Must stay ordered from short to long, since the first entry that is long enough is taken. Months
// must come after all the days, because elapsedTicks stops reading at the first month.
constexpr std::array kSteps{
    Step{Unit::Second, 1, 1.0},           Step{Unit::Second, 5, 5.0},          Step{Unit::Second, 15, 15.0},
    Step{Unit::Second, 30, 30.0},         Step{Unit::Minute, 1, 60.0},         Step{Unit::Minute, 5, 300.0},
    Step{Unit::Minute, 15, 900.0},        Step{Unit::Minute, 30, 1800.0},      Step{Unit::Hour, 1, 3600.0},
    Step{Unit::Hour, 3, 10800.0},         Step{Unit::Hour, 6, 21600.0},        Step{Unit::Hour, 12, 43200.0},
    Step{Unit::Day, 1, kDay},             Step{Unit::Day, 2, 2.0 * kDay},      Step{Unit::Day, 7, 7.0 * kDay},
    Step{Unit::Month, 1, 30.4 * kDay},    Step{Unit::Month, 3, 91.3 * kDay},   Step{Unit::Month, 6, 182.6 * kDay},
    Step{Unit::Year, 1, 365.25 * kDay},   Step{Unit::Year, 2, 730.5 * kDay},   Step{Unit::Year, 5, 1826.0 * kDay},
    Step{Unit::Year, 10, 3652.5 * kDay},  Step{Unit::Year, 20, 7305.0 * kDay}, Step{Unit::Year, 50, 18262.0 * kDay},
    Step{Unit::Year, 100, 36525.0 * kDay},
};

// Time since an origin has no months: its steps above a day are whole days.
constexpr std::array kElapsedDaySteps{1, 2, 7, 14, 30, 100, 200, 500, 1000, 2000, 5000, 10000};

// The month must be 1 to 12, as it indexes the table unchecked. Century years are leap only when
// 400 divides them: February has 28 days in 1900 and 29 in 2000.
int daysInMonth(int64_t year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

// Division truncates towards zero, so a negative value needs a correction: for -5 and step 10, q
// is 0, 0 > -5 holds, and the result is -10. A value of 2004 with step 5 gives 2000. The step must
// be positive.
int64_t floorTo(int64_t value, int64_t step) {
  const int64_t q = value / step;
  return (q * step > value ? q - 1 : q) * step;
}

// Taking long long parameters widens the callers' int fields before they reach snprintf, whose
// %lld needs exactly that type. Arguments the format does not use are ignored.
std::string text(const char* format, long long a, long long b = 0, long long c = 0) {
  char buffer[48];
  std::snprintf(buffer, sizeof buffer, format, a, b, c);
  return buffer;
}

std::string label(const CivilTime& c, Unit unit) {
  const bool midnight = c.hour == 0 && c.minute == 0 && c.second == 0;
  switch (unit) {
    case Unit::Year: return text("%lld", static_cast<long long>(c.year));
    case Unit::Month: return text("%lld-%02lld", static_cast<long long>(c.year), c.month);
    case Unit::Day: return text("%02lld-%02lld", c.month, c.day);
    case Unit::Hour:
    case Unit::Minute:
      if (midnight) return text("%02lld-%02lld", c.month, c.day);
      return text("%02lld:%02lld", c.hour, c.minute);
    case Unit::Second:
      if (midnight) return text("%02lld-%02lld", c.month, c.day);
      return text("%02lld:%02lld:%02lld", c.hour, c.minute, c.second);
  }
  return {};
}

// The first whole step at or before `c` on the clock.
CivilTime truncated(CivilTime c, const Step& step) {
  // The cases fall through from coarse to fine, so every unit finer than the step's goes back to
  // its start, while the guards round only the step's own unit. With a 15-minute step, 10:37:20
  // enters at Minute and becomes 10:30:00.
  switch (step.unit) {
    case Unit::Year:
      c.year = floorTo(c.year, step.count);
      c.month = 1;
      [[fallthrough]];
    case Unit::Month:
      // Months and days count from 1, so they are shifted to 0 for the rounding and back again:
      // month 8 with a 3-month step gives floorTo(7, 3) + 1 = 7.
      if (step.unit == Unit::Month) c.month = static_cast<int>(floorTo(c.month - 1, step.count)) + 1;
      c.day = 1;
      [[fallthrough]];
    case Unit::Day:
      if (step.unit == Unit::Day) c.day = static_cast<int>(floorTo(c.day - 1, step.count)) + 1;
      c.hour = 0;
      [[fallthrough]];
    case Unit::Hour:
      if (step.unit == Unit::Hour) c.hour = static_cast<int>(floorTo(c.hour, step.count));
      c.minute = 0;
      [[fallthrough]];
    case Unit::Minute:
      if (step.unit == Unit::Minute) c.minute = static_cast<int>(floorTo(c.minute, step.count));
      c.second = 0;
      [[fallthrough]];
    case Unit::Second:
      if (step.unit == Unit::Second) c.second = static_cast<int>(floorTo(c.second, step.count));
  }
  return c;
}

// The next whole step after `c` (which is one). Days of a step above one
// count from the first of each month and start again there (1, 8, 15,
// 22), dropping a last one that would lie closer than half a step to the
// next month's first.
CivilTime advanced(CivilTime c, const Step& step) {
  const auto count = static_cast<int>(step.count);
  switch (step.unit) {
    case Unit::Year: c.year += step.count; break;
    case Unit::Month:
      // truncated() has set the day to 1 for month and year steps, so the new month is sure to
      // have that day.
      c.month += count;
      while (c.month > 12) {
        c.month -= 12;
        ++c.year;
      }
      break;
    case Unit::Day: {
      const int days = daysInMonth(c.year, c.month);
      c.day += count;
      // With a 7-day step in a 31-day month, 22 advances to 29, which is 3 days before the next
      // first; 2 * 3 < 7, so it is dropped. With a 2-day step, 31 stays, since 2 * 1 < 2 is false.
      if (c.day > days || (count > 1 && 2 * (days + 1 - c.day) < count)) {
        c.day = 1;
        if (++c.month > 12) {
          c.month = 1;
          ++c.year;
        }
      }
      break;
    }
    case Unit::Hour: c.hour += count; break;
    case Unit::Minute: c.minute += count; break;
    case Unit::Second: c.second += count; break;
  }
  // Carry the clock's fields into days; a day's carry is read by the zone
  // (toSeconds takes a time of day past 23:59:59 as the next day's).
  c.minute += c.second / 60;
  c.second %= 60;
  c.hour += c.minute / 60;
  c.minute %= 60;
  // A 6-hour step from 18:00 reaches 24, which becomes hour 0 of the next day, across a month or
  // year end if need be.
  while (c.hour >= 24) {
    c.hour -= 24;
    if (++c.day > daysInMonth(c.year, c.month)) {
      c.day = 1;
      if (++c.month > 12) {
        c.month = 1;
        ++c.year;
      }
    }
  }
  return c;
}

std::vector<TimelineTick> elapsedTicks(double minTime, double maxTime, int pixels, double origin, int spacing) {
  const double perPixel = (maxTime - minTime) / pixels;
  double step = 0.0;
  for (const Step& s : kSteps) {
    if (s.unit == Unit::Month) break;
    if (s.seconds >= perPixel * spacing) {
      step = s.seconds;
      break;
    }
  }
  // No step of 7 days or less was long enough. If none of these is either, the loop ends with the
  // longest, 10000 days.
  if (step == 0.0) {
    for (int days : kElapsedDaySteps) {
      step = days * kDay;
      if (step >= perPixel * spacing) break;
    }
  }
  std::vector<TimelineTick> ticks;
  // The first multiple of the step at or after minTime: a range starting 5000 s after the origin
  // with a 3600 s step begins at 7200, labelled "02:00".
  const double first = std::ceil((minTime - origin) / step) * step;
  for (double since = first; origin + since <= maxTime && ticks.size() < 10000; since += step) {
    const auto whole = static_cast<int64_t>(std::llround(since));
    const int64_t days = whole / 86400;
    const int64_t rest = whole % 86400;
    std::string text;
    if (rest == 0) {
      text = "day " + std::to_string(days);
    } else if (step < 60.0) {
      // The local string hides the function of the same name, hence the :: here.
      text = ::text("%02lld:%02lld:%02lld", rest / 3600, rest % 3600 / 60, rest % 60);
    } else {
      text = ::text("%02lld:%02lld", rest / 3600, rest % 3600 / 60);
    }
    ticks.push_back({origin + since, std::move(text)});
  }
  return ticks;
}

}  // namespace

std::vector<TimelineTick> timelineTicks(double minTime, double maxTime, int pixels, const TimeZone& zone,
                                        std::optional<double> elapsedOrigin, int spacing) {
  if (!std::isfinite(minTime) || !std::isfinite(maxTime) || !(maxTime > minTime) || pixels <= 1) return {};
  spacing = std::max(spacing, 1);
  if (elapsedOrigin) return elapsedTicks(minTime, maxTime, pixels, *elapsedOrigin, spacing);
  const double perPixel = (maxTime - minTime) / pixels;
  // The longest step stands in when no entry reaches the wanted spacing. One day over 800 pixels
  // is 108 s per pixel, so 70 pixels need 7560 s and the 3-hour step is taken.
  const Step* step = &kSteps.back();
  for (const Step& s : kSteps) {
    if (s.seconds >= perPixel * spacing) {
      step = &s;
      break;
    }
  }
  std::vector<TimelineTick> ticks;
  const auto start = zone.toCivil(static_cast<int64_t>(std::floor(minTime)));
  if (!start) return ticks;
  // This usually lies before minTime; the loop then passes over it without adding a tick.
  CivilTime c = truncated(*start, *step);
  double last = -INFINITY;
  // A bounded walk: the range holds few steps of the one chosen.
  for (int guard = 0; guard < 100000 && ticks.size() < 10000; ++guard) {
    const auto seconds = zone.toSeconds(c);
    // A clock time the zone cannot convert ends the walk, keeping the ticks found so far.
    if (!seconds) break;
    const auto time = static_cast<double>(*seconds);
    if (time > maxTime) break;
    // A clock that goes back an hour names one time twice: it is one tick.
    if (time >= minTime && time > last) {
      ticks.push_back({time, label(c, step->unit)});
      last = time;
    }
    c = advanced(c, *step);
  }
  return ticks;
}
