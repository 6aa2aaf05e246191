#pragma once

#include <cstdint>

// The ticks since the clock's last jump to a time stamp. The program has one
// shared by every clock (sharedTickCounter); a test can give a clock its own.
class TickCounter {
 public:
  explicit TickCounter(int32_t value = 0) : value_(value) {}
  int32_t value() const { return value_; }
  // One more tick; at the largest int it stays there rather than overflow.
  void advance();
  void reset() { value_ = 0; }

 private:
  int32_t value_;
};

// The tick counter of the whole process: every clock counts on it unless
// given another.
TickCounter& sharedTickCounter();
