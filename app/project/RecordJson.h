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
nlohmann::json RecordToJson(const std::vector<uint8_t>& flat);

}  // namespace hostapp
