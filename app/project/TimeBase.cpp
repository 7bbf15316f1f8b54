#include "app/project/TimeBase.h"
#include <cmath>
#include <limits>

namespace hostapp {

namespace {

// The NTSC rates: a whole number of thousands of frames per 1001 seconds.
bool IsNtscRate(double frameRate, long long& thousandths)
{
    thousandths = std::llround(frameRate * 1001.0);
    return thousandths % 1000 == 0 && std::fabs(frameRate - (double)thousandths / 1001.0) < 0.0006;
}

}  // namespace

TimeBase TimeBaseFor(double frameRate)
{
    if (frameRate == std::floor(frameRate)) return TimeBase{(A_u_long)frameRate, 1};
    long long ntsc = 0;
    if (IsNtscRate(frameRate, ntsc)) return TimeBase{(A_u_long)ntsc, 1001};
    for (A_long step = 2; step <= 1000; ++step) {
        const double units = frameRate * (double)step;
        if (std::fabs(units - std::round(units)) < 1e-9 * units) return TimeBase{(A_u_long)std::llround(units), step};
    }
    return TimeBase{(A_u_long)std::llround(frameRate * 1000.0), 1000};
}

A_long FrameAtTime(const TimeBase& base, A_long whatTime, A_u_long timeScale)
{
    const long long num = (long long)whatTime * (long long)base.timeScale;
    const long long den = (long long)timeScale * (long long)base.timeStep;
    long long q = num / den;
    if (num % den != 0 && num < 0) q -= 1;
    return (A_long)q;
}

double LongestSeconds(const TimeBase& base)
{
    return std::floor((double)std::numeric_limits<A_long>::max() / (double)base.timeScale);
}

}  // namespace hostapp
