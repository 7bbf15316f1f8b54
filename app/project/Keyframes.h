// Where a time falls among a track's keys, and the values between keys.
#pragma once
#include <vector>
#include "app/project/ParamBinding.h"

// The keys on either side of a time and how far it lies from left to right (0 to 1).
// Before the first key and after the last the nearest key holds (left == right, fraction 0).
struct KeySegment {
    size_t left = 0;
    size_t right = 0;
    double fraction = 0.0;
};

KeySegment FindSegment(const std::vector<double>& times, double seconds);
KeySegment FindSegment(const std::vector<ParamKey>& keys, double seconds);

// Sliders and angles: straight lines between keys, in the host's units.
double LinearNumber(const std::vector<ParamKey>& keys, double seconds);

// Popups, checkboxes and layers: each key holds until the next.
const ParamKey& HeldKey(const std::vector<ParamKey>& keys, double seconds);
