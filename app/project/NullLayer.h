// Null layers: {"name": "N", "null": true, "threeD": true, "transform": {"position": [x, y, z],
// "scale": [x, y, z], "xRotation": a, "yRotation": a, "zRotation": a}}. A null shows nothing;
// expressions read its transform. Each property is a value, {"keys": ...} or an expression entry;
// missing ones take the defaults: the composition's centre, 100 %, 0 degrees.
#pragma once
#include <nlohmann/json.hpp>
#include "app/project/LayerKinds.h"
#include "app/project/LayerTransform.h"

namespace hostapp {

bool IsNullEntry(const nlohmann::json& entry);
ProjectLayer LoadNullLayer(const nlohmann::json& entry, const LayerContext& context);

// A null layer's entry in its transform's defaults, as a host creates one.
nlohmann::json NewNullEntry(const std::string& name);

}  // namespace hostapp
