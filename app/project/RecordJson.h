// Curve and gradient values written in a project, turned into the records' stored form.
#pragma once
#include <cstdint>
#include <vector>
#include <nlohmann/json.hpp>
#include "app/project/JsonRead.h"

namespace hostapp {

// {"stops": [[position, red, green, blue], ...], "selected": i} or {"points": [[x, y], ...]},
// chosen by the stored default: a 140-byte default is a gradient, any other a curve, whose
// top of range it keeps. Throws ProjectError through place.
std::vector<uint8_t> RecordFromJson(const nlohmann::json& value, const JsonPlace& place,
                                    const std::vector<uint8_t>& flatDefault);

// A record's stored form as a project writes it: the inverse of RecordFromJson.
// number writes each float: ShortestValue for a project, JsonFloat where nine digits are asked for.
nlohmann::json RecordToJson(const std::vector<uint8_t>& flat, double (*number)(float) = ShortestValue);

// A single-precision value as the double its nine-significant-digit text reads as, so that JSON
// prints those nine digits; reading them back gives the same float.
double JsonFloat(float value);

}  // namespace hostapp
