#include "app/project/Keyframes.h"

KeySegment FindSegment(const std::vector<double>& times, double seconds)
{
    KeySegment s;
    if (times.empty() || seconds <= times.front()) return s;
    if (seconds >= times.back()) {
        s.left = s.right = times.size() - 1;
        return s;
    }
    while (s.left + 1 < times.size() && times[s.left + 1] <= seconds) ++s.left;
    s.right = s.left + 1;
    s.fraction = (seconds - times[s.left]) / (times[s.right] - times[s.left]);
    return s;
}

KeySegment FindSegment(const std::vector<ParamKey>& keys, double seconds)
{
    std::vector<double> times;
    times.reserve(keys.size());
    for (const ParamKey& key : keys) times.push_back(key.seconds);
    return FindSegment(times, seconds);
}

double LinearNumber(const std::vector<ParamKey>& keys, double seconds)
{
    const KeySegment s = FindSegment(keys, seconds);
    const double a = keys[s.left].number, b = keys[s.right].number;
    return a + (b - a) * s.fraction;
}

const ParamKey& HeldKey(const std::vector<ParamKey>& keys, double seconds) { return keys[FindSegment(keys, seconds).left]; }
