/*
 * Applies the segment search and easing of Keys to whole parameter keys, then blends their numbers
 * or picks the held key.
 */
#include "app/project/Keyframes.h"

namespace hostapp {

KeySegment FindSegment(const std::vector<ParamKey>& keys, double seconds)
{
    std::vector<double> times;
    times.reserve(keys.size());
    for (const ParamKey& key : keys) times.push_back(key.seconds);
    return FindSegment(times, seconds);
}

KeySegment EasedSegment(const std::vector<ParamKey>& keys, double seconds)
{
    KeySegment s = FindSegment(keys, seconds);
    // Outside the keys both indexes name the same key, so there is nothing to ease.
    if (s.left != s.right) s.fraction = EasedProgress(keys[s.left].easing, keys[s.right].easing, s.fraction);
    return s;
}

// keys must not be empty, here as in HeldKey, because an element is read without a check.
double KeyedNumber(const std::vector<ParamKey>& keys, double seconds)
{
    const KeySegment s = EasedSegment(keys, seconds);
    const double a = keys[s.left].number, b = keys[s.right].number;
    return a + (b - a) * s.fraction;
}

const ParamKey& HeldKey(const std::vector<ParamKey>& keys, double seconds) { return keys[FindSegment(keys, seconds).left]; }

}  // namespace hostapp
