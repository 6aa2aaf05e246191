#pragma once

// The time the animation clock gives the model for a wished time t, with the
// data's time range from minTime to maxTime.
//
// Above maxTime the span (maxTime - minTime) is taken off, below minTime it
// is added, as many times as needed, so the result lies in the closed range:
// maxTime stays maxTime, maxTime + 0.05 becomes minTime + 0.05. Where that
// would take more than about a million steps (t far outside the range, or a
// span lost in the rounding of t) the result is taken from exact remainders
// instead, so that the wrap always ends. A range that is empty or a single
// instant (maxTime not above minTime), and a t that is not finite, give
// minTime.
double wrapTime(double t, double minTime, double maxTime);
