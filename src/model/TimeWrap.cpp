#include "model/TimeWrap.h"

#include <algorithm>
#include <cmath>

namespace {

// Plain subtractions or additions of the span tried before the remainder is
// used: far more than any tick needs (it is one at most), few enough to take
// no noticeable time.
constexpr int kMaxSteps = 1 << 20;

// t wrapped through exact remainders: fmod is exact, so only the difference
// of two values smaller than the span and the final sum are rounded. From
// above, a whole number of spans lands on maxTime, as the subtractions would;
// from below it lands on minTime.
double wrapByRemainder(double t, double minTime, double maxTime, double span) {
  double offset = std::fmod(t, span) - std::fmod(minTime, span);  // within two spans
  while (offset < 0.0) offset += span;
  while (offset >= span) offset -= span;
  if (offset == 0.0) return t > maxTime ? maxTime : minTime;
  return std::clamp(minTime + offset, minTime, maxTime);
}

}  // namespace

double wrapTime(double t, double minTime, double maxTime) {
  if (!(maxTime > minTime)) return minTime;
  if (!std::isfinite(t)) return minTime;
  const double span = maxTime - minTime;
  // An infinite end or a span too wide for a double leaves nothing to wrap
  // by; the time is only kept within the range.
  if (!std::isfinite(span)) return std::clamp(t, minTime, maxTime);

  double c = t;
  int steps = 0;
  while (c > maxTime) {
    const double next = c - span;
    if (!(next < c) || ++steps > kMaxSteps) return wrapByRemainder(t, minTime, maxTime, span);
    c = next;
  }
  while (c < minTime) {
    const double next = c + span;
    if (!(next > c) || ++steps > kMaxSteps) return wrapByRemainder(t, minTime, maxTime, span);
    c = next;
  }
  return c;
}
