// Motion blur: a frame as the average of renders at moments within the shutter.
#include "app/output/MotionBlur.h"
#include <cstdint>
#include <numeric>
#include <stdexcept>
#include <string>
#include "app/output/RenderHost.h"

namespace hostapp {

namespace {

void CheckRange(const char* option, int value, int low, int high)
{
    if (value < low || value > high)
        throw std::invalid_argument("bad " + std::string(option) + " " + std::to_string(value) + ": expected " +
                                    std::to_string(low) + " to " + std::to_string(high));
}

}  // namespace

void CheckShutter(const Shutter& shutter)
{
    CheckRange("--motion-blur", shutter.samples, 1, 256);
    CheckRange("--shutter-angle", shutter.angle, 0, 720);
    CheckRange("--shutter-phase", shutter.phase, -360, 360);
}

// Sample i of N sits (phase + (i + 1/2) x angle / N) / 360 frames from the frame's time, which is
// step x (2 N phase + (2 i + 1) angle) / (720 N) ticks: the finer clock divides out what these
// numerators share with 720 N.
SubframeTimes SubframeTimesOf(const TimeBase& time, A_long totalTime, A_long frame, const Shutter& shutter)
{
    const int64_t n = shutter.samples, step = time.timeStep;
    const int64_t denominator = 720 * n;
    const int64_t first = step * (2 * n * shutter.phase + shutter.angle);
    const int64_t gap = step * 2 * shutter.angle;
    const int64_t shared = n > 1 ? std::gcd(first, gap) : first;  // one sample has no gap
    const int64_t fineness = denominator / std::gcd(denominator, shared);
    const int64_t longest = (int64_t)totalTime + 2 * step;  // a shutter reaches up to two frames on
    if ((int64_t)time.timeScale * fineness > INT32_MAX || longest * fineness > INT32_MAX)
        throw std::invalid_argument("the shutter's " + std::to_string(n) + " samples need a clock " +
                                    std::to_string(fineness) + " times finer than the composition's, beyond the "
                                    "host's 32-bit times; choose fewer samples or rounder angles");
    SubframeTimes subframes{(A_u_long)fineness, {}};
    const int64_t frameTicks = (int64_t)frame * step * fineness;
    for (int64_t i = 0; i < n; ++i)
        subframes.times.push_back((A_long)(frameTicks + (first + i * gap) * fineness / denominator));
    return subframes;
}

OutputWorld RenderThroughShutter(ProjectSession& session, A_long frame, const RenderOptions& options,
                                 const Shutter& shutter, const Background* background)
{
    const SubframeTimes subframes = SubframeTimesOf(session.time, session.totalTime, frame, shutter);
    const size_t count = subframes.times.size();
    const std::string what = "rendering frame " + std::to_string(frame);
    if (count == 1 && !background) return RenderProjectTime(session, subframes.times[0], subframes.fineness, options, what);
    PremultipliedFrame sum;
    for (size_t i = 0; i < count; ++i) {
        const OutputWorld sample =
            RenderProjectTime(session, subframes.times[i], subframes.fineness, options,
                              count == 1 ? what : what + " (sub-frame " + std::to_string(i + 1) + ")");
        AddPremultiplied(sum, sample.world, sample.format);
    }
    if (count > 1) ScaleFrame(sum, 1.0f / (float)count);
    if (background) LayOverBackground(sum, *background);
    OutputWorld finished = MakeOutputWorld(sum.width, sum.height, options.format);
    WriteStraight(sum, finished.world, finished.format);
    return finished;
}

}  // namespace hostapp
