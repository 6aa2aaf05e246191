/*
 * Splits a time range into equal buckets, maps times to buckets and back, and formats times as
 * date text. The constructor fixes range and scale, or leaves no buckets when its input is
 * unusable. bucketOf decides membership, and the bucket edges are searched against it so both
 * agree.
 */
#include "app/Timeline.h"

#include "platform/TimeText.h"

#include <algorithm>
#include <cmath>
#include <ctime>

TimelineBuckets::TimelineBuckets(double minTime, double maxTime, int bucketCount)
    : minTime_(minTime), maxTime_(maxTime) {
  if (bucketCount < 1 || !std::isfinite(minTime) || !std::isfinite(maxTime) || maxTime < minTime) {
    return;
  }
  const double span = maxTime - minTime;
  // A range of zero length gets one bucket and scale 0, which avoids dividing by zero.
  if (!(span > 0.0)) bucketCount = 1;
  counts_.assign(static_cast<size_t>(bucketCount), 0);
  scale_ = span > 0.0 ? static_cast<double>(bucketCount) / span : 0.0;
}

int TimelineBuckets::bucketOf(double time) const {
  if (counts_.empty()) return -1;
  if (!(time > minTime_)) return 0;  // before the range, and not a number
  if (time >= maxTime_) return bucketCount() - 1;
  // For range 0 to 10 in 4 buckets, scale is 0.4 and time 5 gives bucket 2; the min catches
  // products rounded up to the count.
  return std::min(static_cast<int>((time - minTime_) * scale_), bucketCount() - 1);
}

double TimelineBuckets::bucketStart(int bucket) const {
  if (bucket <= 0 || scale_ == 0.0) return minTime_;
  if (bucket >= bucketCount()) return maxTime_;
  // The first time that counts in the bucket: where rounding puts the
  // plain quotient just below it, the next representable times are taken.
  double start = std::min(minTime_ + static_cast<double>(bucket) / scale_, maxTime_);
  while (start < maxTime_ && bucketOf(start) < bucket) start = std::nextafter(start, maxTime_);
  // The quotient may also land late, so step back while the preceding time still counts here.
  while (start > minTime_ && bucketOf(std::nextafter(start, minTime_)) >= bucket) {
    start = std::nextafter(start, minTime_);
  }
  return start;
}

double TimelineBuckets::bucketEnd(int bucket) const {
  // The last bucket includes maxTime_; earlier ones end where the next starts.
  if (bucket >= bucketCount() - 1) return maxTime_;
  return bucketStart(bucket + 1);
}

int timelineBucketCount(int pixels) { return std::clamp(pixels, 1, kMaxTimelineBuckets); }

std::string localDateTimeText(double time) { return localDateTimeText(time, TimeZone::local()); }

std::string localDateTimeText(double time, const TimeZone& zone, bool naming) {
  if (!std::isfinite(time) || std::fabs(time) > 1e15) return "-";
  return dateTimeText(time, zone, naming).value_or("-");
}
