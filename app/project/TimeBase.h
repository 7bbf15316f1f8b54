// How seconds map to the host's integer times for a frame rate.
#pragma once
#include "A.h"

namespace hostapp {

struct TimeBase {
    A_u_long timeScale;  // units per second
    A_long timeStep;     // units per frame
};

// An integer rate r counts in frames (scale r, step 1); any other rate counts in
// thousandths of NTSC frames (scale round(r x 1001), step 1001), so 29.97 gives 30000/1001.
TimeBase TimeBaseFor(double frameRate);

// The whole number of frames of base that have begun by whatTime (in units of timeScale);
// negative before time 0. Exact integer arithmetic, so frame boundaries never drift.
A_long FrameAtTime(const TimeBase& base, A_long whatTime, A_u_long timeScale);

}  // namespace hostapp
