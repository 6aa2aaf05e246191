#pragma once

// A random fraction from 0 to 1, both ends possible: the low 24 bits of the
// C library's random() divided by 2^24 - 1, in single precision.
float randomFraction();

// randomFraction() times scale, in single precision.
float getRandom(float scale);
