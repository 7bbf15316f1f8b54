// A value of a layer that may change over time: one value, or keys with their easing.
#pragma once
#include <vector>
#include <nlohmann/json.hpp>
#include "app/project/JsonRead.h"
#include "app/project/Keys.h"

namespace hostapp {

// Keys in increasing time; one key is a constant. Numbers and vectors run between keys as each
// key's easing says (per component, all components together); switches hold their value until
// the next key; before the first and after the last key the nearest key's value holds.
template <typename T>
struct Animated {
    std::vector<double> times;
    std::vector<T> values;
    std::vector<KeyEasing> easing;
};

inline double Lerp(double a, double b, double t) { return a + (b - a) * t; }
inline bool Lerp(bool a, bool, double) { return a; }
inline std::vector<double> Lerp(const std::vector<double>& a, const std::vector<double>& b, double t)
{
    std::vector<double> v(a.size());
    for (size_t i = 0; i < a.size(); ++i) v[i] = Lerp(a[i], b[i], t);
    return v;
}

template <typename T>
Animated<T> Constant(T value)
{
    return Animated<T>{{0.0}, {std::move(value)}, {KeyEasing{}}};
}

template <typename T>
T ValueAt(const Animated<T>& animated, double seconds)
{
    const KeySegment s = FindSegment(animated.times, seconds);
    if (s.left == s.right) return animated.values[s.left];
    return Lerp(animated.values[s.left], animated.values[s.right],
                EasedProgress(animated.easing[s.left], animated.easing[s.right], s.fraction));
}

// A value, or {"keys": [[seconds, value(, easing)], ...]}, each value read by read(value, place);
// eases is false for values that can only hold. Throws ProjectError through place.
template <typename T, typename Read>
Animated<T> ReadAnimated(const nlohmann::json& value, const JsonPlace& place, bool eases, Read read)
{
    if (!value.is_object()) return Constant<T>(read(value, place));
    RejectUnknownKeys(value, place, {"keys"});
    const JsonPlace keysPlace = place.Member("keys");
    if (!value.contains("keys")) keysPlace.Fail("missing; expected [[seconds, value], ...]");
    Animated<T> animated;
    ReadKeys(value["keys"], keysPlace, eases,
             [&](double seconds, const nlohmann::json& v, const JsonPlace& at, const KeyEasing& easing) {
                 animated.times.push_back(seconds);
                 animated.values.push_back(read(v, at));
                 animated.easing.push_back(easing);
             });
    return animated;
}

}  // namespace hostapp
