/*
 * Picks integer time units for a frame rate and converts times back to frame numbers.
 */
#include "app/project/TimeBase.h"
#include <cmath>

namespace hostapp {

TimeBase TimeBaseFor(double frameRate)
{
    if (frameRate == std::floor(frameRate)) return TimeBase{(A_u_long)frameRate, 1};
    return TimeBase{(A_u_long)std::llround(frameRate * 1001.0), 1001};
}

A_long FrameAtTime(const TimeBase& base, A_long whatTime, A_u_long timeScale)
{
    const long long num = (long long)whatTime * (long long)base.timeScale;
    const long long den = (long long)timeScale * (long long)base.timeStep;
    long long q = num / den;
    // Division truncates toward zero, so a negative remainder steps down: -1/2 gives frame -1, not
    // 0.
    if (num % den != 0 && num < 0) q -= 1;
    return (A_long)q;
}

}  // namespace hostapp
