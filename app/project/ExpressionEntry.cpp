/*
 * Converts between a project's entry for a value with an expression and its two parts, the
 * expression and the property's own value. Reading and writing mirror each other, so an entry
 * survives a load and a save.
 */
#include "app/project/ExpressionEntry.h"

namespace hostapp {

bool IsExpressionEntry(const nlohmann::json& value) { return value.is_object() && value.contains("expression"); }

ExpressionEntry ReadExpressionEntry(const nlohmann::json& value, const JsonPlace& place)
{
    // The caller has checked IsExpressionEntry, so "expression" is present when it is indexed
    // below.
    RejectUnknownKeys(value, place, {"expression", "expressionEnabled", "value", "keys"});
    ExpressionEntry entry{{}, nullptr, place};
    entry.expression.text = RequireString(value["expression"], place.Member("expression"));
    if (entry.expression.text.empty()) place.Member("expression").Fail("expected the expression's text");
    if (value.contains("expressionEnabled")) {
        const nlohmann::json& enabled = value["expressionEnabled"];
        if (!enabled.is_boolean()) place.Member("expressionEnabled").Fail("expected true or false, got " + Describe(enabled));
        entry.expression.enabled = enabled.get<bool>();
    }
    if (value.contains("value") && value.contains("keys")) place.Fail("give \"value\" or \"keys\", not both");
    if (value.contains("value")) {
        entry.own = value["value"];
        entry.ownPlace = place.Member("value");
    } else if (value.contains("keys")) {
        // Keys are wrapped again as a plain animated value. ownPlace stays at the entry, because a
        // reader that adds "keys" to it then names the right spot in its errors.
        entry.own = nlohmann::json{{"keys", value["keys"]}};
    }
    // Only "value" can bring in a nested expression.
    if (IsExpressionEntry(entry.own)) entry.ownPlace.Fail("expected the property's own value, not another expression");
    return entry;
}

nlohmann::json ExpressionEntryJson(const ExpressionText& expression, const nlohmann::json& own)
{
    if (expression.text.empty()) return own;
    nlohmann::json entry = nlohmann::json::object();
    entry["expression"] = expression.text;
    // Written only when off, since a missing member reads as enabled.
    if (!expression.enabled) entry["expressionEnabled"] = false;
    if (own.is_object() && own.contains("keys"))
        entry["keys"] = own["keys"];
    else if (!own.is_null())
        entry["value"] = own;
    return entry;
}

}  // namespace hostapp
