// Frame time per "Time Type": the layer played from birth, looped, stretched or at a random offset.
#include "raster/LayerFrameTime.h"
#include <cmath>
#include <limits>
#include "params/RenderSettings.h"

namespace {

// Truncation toward zero, saturated so that absurd ages cannot overflow the integer.
int64_t Trunc(float v)
{
    // NaN is the one value unequal to itself. It would slip past both limit tests into a
    // conversion with no defined result, so it becomes 0.
    if (!(v == v)) return 0;
    // Two values at this limit add up to 8e18, still below the 64-bit maximum of about 9.2e18, so
    // the random modes can add an offset to the played time without overflow.
    constexpr float LIMIT = 4.0e18f;
    if (v > LIMIT) return (int64_t)LIMIT;
    if (v < -LIMIT) return -(int64_t)LIMIT;
    return (int64_t)v;
}

// Remainder with the sign of the dividend, made non-negative.
int64_t Wrap(int64_t t, int64_t d) { return (t % d + d) % d; }

// Saturates. A duration of 2147483647 becomes 2147483648 as a float, so a stretched time can land
// one past the 32-bit range.
int32_t ToTime(int64_t t)
{
    if (t > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (t < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return (int32_t)t;
}

bool UnsnappedTime(int32_t timeType, float birthTime, float frameRandom, const LayerClock& clock, int64_t* time)
{
    const float age = clock.timeSeconds - birthTime;
    const int64_t d = clock.layerDuration;
    const float df = (float)clock.layerDuration;
    const int64_t played = Trunc((float)clock.timeScale * age);
    switch (timeType) {
        case TIME_BIRTH_ONCE:
            *time = played;
            // The end is exclusive: with a length of 100, time 99 shows a frame and time 100 shows
            // none.
            return played >= 0 && played < d;
        case TIME_BIRTH_LOOP:
            *time = Wrap(played, d);
            return true;
        // The whole layer is spread over the first second of age, then its last unit is held: with
        // a length of 101, age 0.5 gives 50 and any age from 1 up gives 100.
        case TIME_BIRTH_STRETCH:
            *time = Trunc((df - 1.0f) * std::fmin(std::fmax(age, 0.0f), 1.0f));
            return true;
        case TIME_RANDOM_STILL:
            *time = Trunc((df - 1.0f) * frameRandom);
            return true;
        case TIME_RANDOM_ONCE: {
            // Starts at the random offset and plays on without wrapping. A sum below zero,
            // possible before birth, holds the first frame.
            const int64_t t = Trunc(df * frameRandom) + played;
            *time = t < 0 ? 0 : t;
            return t < d;
        }
        case TIME_RANDOM_LOOP:
            *time = Wrap(Trunc(df * frameRandom) + played, d);
            return true;
        default:
            *time = clock.currentTime;
            return true;
    }
}

}  // namespace

bool LayerFrameTime(int32_t timeType, float birthTime, float frameRandom, const LayerClock& clock, int32_t* time)
{
    int64_t t = 0;
    if (!UnsnappedTime(timeType, birthTime, frameRandom, clock, &t)) return false;
    // With a step of 100, time 250 becomes 200. Particles of nearly equal age thus end on the same
    // time and share one cached frame.
    if (clock.timeStep > 0) t -= t % clock.timeStep;
    *time = ToTime(t);
    return true;
}
