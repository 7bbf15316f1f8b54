// Where a time falls among a parameter track's keys, and the values between keys.
#pragma once
#include <vector>
#include "app/project/Keys.h"
#include "app/project/ParamBinding.h"

namespace hostapp {

KeySegment FindSegment(const std::vector<ParamKey>& keys, double seconds);

// The segment around a time with its fraction replaced by the eased progress between its keys.
KeySegment EasedSegment(const std::vector<ParamKey>& keys, double seconds);

// Sliders and angles: the keys' values, linear, held or eased between keys, in the host's units.
double KeyedNumber(const std::vector<ParamKey>& keys, double seconds);

// Popups, checkboxes and layers: each key holds until the next.
const ParamKey& HeldKey(const std::vector<ParamKey>& keys, double seconds);

}  // namespace hostapp
