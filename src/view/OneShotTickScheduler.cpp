#include "view/OneShotTickScheduler.h"

#include <utility>

void OneShotTickScheduler::scheduleTick(double seconds, std::function<void()> tick) {
  scheduleOneShot(seconds, context_, std::move(tick), count_);
}
