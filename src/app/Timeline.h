#pragma once

// The timeline's arithmetic, with no Qt: records counted per time bucket
// over the data's range, and the date-time text of the time readout.

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/TimeZone.h"

// The data's range from minTime to maxTime cut into equal buckets, with the
// number of records whose time falls in each. A record at maxTime counts in
// the last bucket; one outside the range counts nowhere. A range that is a
// single instant (or empty) is one bucket holding every record at it.
class TimelineBuckets {
 public:
  TimelineBuckets() = default;
  TimelineBuckets(double minTime, double maxTime, int bucketCount);

  // Counts one record at `time`: a multiplication and a conversion, so that
  // one pass over a store of millions stays cheap.
  void add(double time) {
    if (!(time >= minTime_ && time <= maxTime_) || counts_.empty()) return;
    const size_t index = indexOf(time);
    ++counts_[index];
    if (counts_[index] > peak_) peak_ = counts_[index];
  }

  // Counts every record of [first, last), whose times (through `timeOf`)
  // are in order, as add() on each would: a bisection for the end of each
  // bucket's run in place of a look at every record, so that a store of
  // millions is counted in a few microseconds.
  template <typename Iterator, typename TimeOf>
  void addInOrder(Iterator first, Iterator last, TimeOf timeOf) {
    if (counts_.empty()) return;
    const auto counted = [this](double time) { return time >= minTime_ && time <= maxTime_; };
    first = std::partition_point(first, last, [&](const auto& entry) { return timeOf(entry) < minTime_; });
    while (first != last) {
      const double time = timeOf(*first);
      if (!counted(time)) {
        ++first;
        continue;
      }
      const size_t index = indexOf(time);
      const Iterator next = std::partition_point(first + 1, last, [&](const auto& entry) {
        const double t = timeOf(entry);
        return counted(t) && indexOf(t) <= index;
      });
      counts_[index] += static_cast<uint64_t>(next - first);
      if (counts_[index] > peak_) peak_ = counts_[index];
      first = next;
    }
  }

  double minTime() const { return minTime_; }
  double maxTime() const { return maxTime_; }
  int bucketCount() const { return static_cast<int>(counts_.size()); }
  uint64_t count(int bucket) const { return counts_[static_cast<size_t>(bucket)]; }
  // The largest count of any bucket (0 when none holds a record).
  uint64_t peak() const { return peak_; }

  // The bucket that holds `time` (clamped into the range), or -1 when there
  // is no bucket.
  int bucketOf(double time) const;
  // The first time of a bucket, and the time where the next one begins (the
  // last ends at maxTime).
  double bucketStart(int bucket) const;
  double bucketEnd(int bucket) const;

 private:
  // The bucket of a time inside the range; never less for a later time.
  size_t indexOf(double time) const {
    const size_t index = static_cast<size_t>((time - minTime_) * scale_);
    return index >= counts_.size() ? counts_.size() - 1 : index;
  }

  double minTime_ = 0.0;
  double maxTime_ = 0.0;
  double scale_ = 0.0;  // buckets per second
  std::vector<uint64_t> counts_;
  uint64_t peak_ = 0;
};

// Counts every time of `times` (anything iterable whose entries give their
// time through `timeOf`) in `bucketCount` buckets from minTime to maxTime.
template <typename Store, typename TimeOf>
TimelineBuckets countRecords(const Store& times, double minTime, double maxTime, int bucketCount,
                             TimeOf timeOf) {
  TimelineBuckets buckets(minTime, maxTime, bucketCount);
  for (const auto& entry : times) buckets.add(timeOf(entry));
  return buckets;
}

// The same for times in order, by bisection (TimelineBuckets::addInOrder).
template <typename Store, typename TimeOf>
TimelineBuckets countRecordsInOrder(const Store& times, double minTime, double maxTime, int bucketCount,
                                    TimeOf timeOf) {
  TimelineBuckets buckets(minTime, maxTime, bucketCount);
  buckets.addInOrder(std::begin(times), std::end(times), timeOf);
  return buckets;
}

// The bucket count of a strip `pixels` wide: one bucket per pixel column,
// at least 1 and at most kMaxTimelineBuckets.
inline constexpr int kMaxTimelineBuckets = 4096;
int timelineBucketCount(int pixels);

// A time (seconds since 1970) as date-time "yyyy-MM-dd HH:mm:ss" on the
// clock of `zone` (the process's local zone as it stands, when none is
// given), with `naming` the zone's abbreviation after it. The fraction of a
// second is dropped (rounded down). A time that is no date (not finite, or
// out of the calendar's reach) gives "-".
std::string localDateTimeText(double time);
std::string localDateTimeText(double time, const TimeZone& zone, bool naming = false);
