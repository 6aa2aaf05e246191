#include "model/TickCounter.h"

#include <limits>

void TickCounter::advance() {
  if (value_ != std::numeric_limits<int32_t>::max()) ++value_;
}

TickCounter& sharedTickCounter() {
  static TickCounter counter;  // main thread only, as every timer of the program
  return counter;
}
