// How seconds map to the host's integer times for a frame rate.
#pragma once
#include "A.h"

namespace hostapp {

struct TimeBase {
    A_u_long timeScale;  // units per second
    A_long timeStep;     // units per frame
};

// The exact rational rate: an integer rate r counts in frames (r / 1); the NTSC rates count in
// thousandths of 1001 (29.97 is 30000 / 1001, 23.976 is 24000 / 1001, 59.94 is 60000 / 1001);
// any other rate is the fraction with the smallest denominator up to 1000 that it equals
// (12.5 is 25 / 2, 0.5 is 1 / 2), or else the nearest thousandth.
TimeBase TimeBaseFor(double frameRate);

// The whole number of frames of base that have begun by whatTime (in units of timeScale);
// negative before time 0. Exact integer arithmetic, so frame boundaries never drift.
A_long FrameAtTime(const TimeBase& base, A_long whatTime, A_u_long timeScale);

// The longest time, in seconds, that the host's 32-bit times can hold at base.
double LongestSeconds(const TimeBase& base);

}  // namespace hostapp
