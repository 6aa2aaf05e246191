/*
 * Draws random fractions from random(), whose state all callers share.
 */
#include "model/Random.h"

#include <cstdlib>

float randomFraction() {
  return static_cast<float>(random() & 0xFFFFFF) / 16777215.0f;
}

float getRandom(float scale) { return randomFraction() * scale; }
