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

// The record's JSON form as RecordFromJson reads it: {"stops": ..., "selected": i} for a 140-byte
// gradient, {"points": ...} for a curve. Floats are written with nine significant digits, which
// read back as the same single-precision values.
nlohmann::json RecordToJson(const std::vector<uint8_t>& bytes);

// A single-precision value as the double its nine-digit text reads as, so that JSON prints
// those nine digits and reading them back gives the same float.
double JsonFloat(float value);

}  // namespace hostapp
