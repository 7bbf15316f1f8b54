// A value with an expression, as a project writes it for a parameter or a transform property:
// {"expression": TEXT, "value": v} or {"expression": TEXT, "keys": [...]}, or the expression alone,
// with "expressionEnabled": false for one that is switched off.
#pragma once
#include <string>
#include <nlohmann/json.hpp>
#include "app/project/JsonRead.h"

namespace hostapp {

struct ExpressionText {
    std::string text;  // empty: no expression
    bool enabled = true;
};

bool IsExpressionEntry(const nlohmann::json& value);

// The value's own part, which the expression sees as `value`: what "value" holds, {"keys": ...},
// or null where the entry gives neither (the property's default).
struct ExpressionEntry {
    ExpressionText expression;
    nlohmann::json own;
    JsonPlace ownPlace;
};

// Reads an entry IsExpressionEntry accepts; throws ProjectError through place.
ExpressionEntry ReadExpressionEntry(const nlohmann::json& value, const JsonPlace& place);

// The entry written back: own (null for none) with the expression added, or own alone when it has none.
nlohmann::json ExpressionEntryJson(const ExpressionText& expression, const nlohmann::json& own);

}  // namespace hostapp
