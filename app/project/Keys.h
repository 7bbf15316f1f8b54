// Keys of an animated value: where a time falls among them, how the value runs from one key to
// the next (linear, held or eased), and reading them from a project.
#pragma once
#include <functional>
#include <vector>
#include <nlohmann/json.hpp>
#include "app/project/JsonRead.h"

namespace hostapp {

// The keys on either side of a time and how far it lies from left to right (0 to 1).
// Before the first key and after the last the nearest key holds (left == right, fraction 0).
struct KeySegment {
    size_t left = 0;
    size_t right = 0;
    double fraction = 0.0;
};

KeySegment FindSegment(const std::vector<double>& times, double seconds);

// How a value runs through a key. Each side is linear (influence 0: straight towards the
// neighbouring key) or eased: a flat tangent whose handle reaches `influence` (above 0, at most 1)
// of the way to the neighbouring key in time. A held key keeps its value until the next key.
struct KeyEasing {
    bool hold = false;
    double easeIn = 0.0;   // the side towards the key before
    double easeOut = 0.0;  // the side towards the key after
};

// The influence of "ease", "easeIn" and "easeOut": a third of the way, as hosts ease keys.
constexpr double EASE_INFLUENCE = 1.0 / 3.0;

// How far the value has gone from the left key's to the right key's (0 to 1) at `fraction` of
// the time between them. Linear on both sides it is fraction itself. Otherwise it is the cubic
// Bezier from (0, 0) to (1, 1) in (time, value) through the handles (out, 0) and (1 - in, 1)
// of eased sides; a linear side's handle lies on the straight line, at (1/3, 1/3) or (2/3, 2/3).
// Both sides eased by a third it is 3f^2 - 2f^3.
double EasedProgress(const KeyEasing& left, const KeyEasing& right, double fraction);

// A value as a project writes it, read at its place; throws ProjectError through the place.
typedef std::function<void(double seconds, const nlohmann::json& value, const JsonPlace& place, const KeyEasing& easing)>
    KeyReader;

// Reads the array of {"keys": [[seconds, value], [seconds, value, easing], ...]}: at least one key,
// times strictly increasing, each handed to add in order. easing is "linear", "hold", "ease",
// "easeIn", "easeOut" or {"in": percent, "out": percent} (either may be left out: linear); where
// eases is false (values that can only hold) only "hold" is accepted and every key holds.
void ReadKeys(const nlohmann::json& keys, const JsonPlace& place, bool eases, const KeyReader& add);

}  // namespace hostapp
