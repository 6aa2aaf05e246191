#include "platform/qt/OneShotTimer.h"

#include <climits>
#include <cmath>

int oneShotIntervalMilliseconds(double seconds) {
  if (!(seconds > 0.0)) return 0;  // zero, negative or NaN
  const double product = seconds * 1000.0;
  double milliseconds = std::ceil(product);
  // The product is rounded; when it rounded down onto a whole number, the
  // exact product lies above it and one more millisecond is needed. The
  // fused multiply-add gives the exact rounding error of the product.
  if (milliseconds == product && std::fma(seconds, 1000.0, -product) > 0.0) {
    milliseconds += 1.0;
  }
  if (milliseconds >= static_cast<double>(INT_MAX)) return INT_MAX;
  return static_cast<int>(milliseconds);
}

namespace {
int pendingCount = 0;  // main thread only, as every timer of the program
}  // namespace

int pendingOneShotTimers() { return pendingCount; }

namespace oneshot_detail {
PendingTimer::PendingTimer() { ++pendingCount; }
PendingTimer::~PendingTimer() {
  if (counted_) --pendingCount;
}
void PendingTimer::fired() {
  if (counted_) --pendingCount;
  counted_ = false;
}
}  // namespace oneshot_detail
