/*
 * Turns parsed JSON values into checked C++ values, or throws a ProjectError carrying the file,
 * the key path and what was found instead. A JsonPlace goes along with the value and grows by
 * Member or Element as a caller descends, which is how the message can name the exact spot.
 * Describe and FormatNumber supply the text of those messages.
 */
#include "app/project/JsonRead.h"
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include "app/project/ProjectError.h"

namespace hostapp {

JsonPlace JsonPlace::Member(const std::string& name) const
{
    // A name holding path characters goes in brackets, so the key a.b under layers reads
    // layers["a.b"] and cannot be taken for member b of a.
    const bool plain = !name.empty() && name.find_first_of(" ./[]\"#()") == std::string::npos;
    if (plain) return JsonPlace{file, key.empty() ? name : key + "." + name};
    return JsonPlace{file, key + "[\"" + name + "\"]"};
}

JsonPlace JsonPlace::Element(size_t index) const { return JsonPlace{file, key + "[" + std::to_string(index) + "]"}; }

void JsonPlace::Fail(const std::string& what) const { throw ProjectError(file, key, what); }

const nlohmann::json& RequireObject(const nlohmann::json& value, const JsonPlace& place)
{
    if (!value.is_object()) place.Fail("expected an object, got " + Describe(value));
    return value;
}

const nlohmann::json& RequireArray(const nlohmann::json& value, const JsonPlace& place)
{
    if (!value.is_array()) place.Fail("expected an array, got " + Describe(value));
    return value;
}

double RequireNumber(const nlohmann::json& value, const JsonPlace& place)
{
    if (!value.is_number()) place.Fail("expected a number, got " + Describe(value));
    return value.get<double>();
}

double RequireNumberIn(const nlohmann::json& value, const JsonPlace& place, double low, double high)
{
    // NaN stands in for a non-number. It fails both comparisons, so the negated test rejects a
    // wrong type and an out-of-range number with one message.
    const double v = value.is_number() ? value.get<double>() : NAN;
    if (!(v >= low && v <= high))
        place.Fail("expected a number from " + FormatNumber(low) + " to " + FormatNumber(high) + ", got " +
                   Describe(value));
    return v;
}

int RequireWhole(const nlohmann::json& value, const JsonPlace& place, int low, int high)
{
    const double v = value.is_number() ? value.get<double>() : NAN;
    // 2.0 passes as 2 and 2.5 fails. The range test also keeps the cast below within int.
    if (!(v >= low && v <= high) || v != std::floor(v))
        place.Fail("expected a whole number from " + FormatNumber(low) + " to " + FormatNumber(high) + ", got " +
                   Describe(value));
    return (int)v;
}

std::string RequireString(const nlohmann::json& value, const JsonPlace& place)
{
    if (!value.is_string()) place.Fail("expected a string, got " + Describe(value));
    return value.get<std::string>();
}

void RejectUnknownKeys(const nlohmann::json& object, const JsonPlace& place, std::initializer_list<const char*> allowed)
{
    // The value must already be known to be an object: key() on an array's iterator throws the
    // library's own exception, not a ProjectError.
    for (auto it = object.begin(); it != object.end(); ++it) {
        bool known = false;
        for (const char* name : allowed) known = known || it.key() == name;
        if (known) continue;
        std::string list;
        for (const char* name : allowed) list += std::string(list.empty() ? "" : ", ") + "\"" + name + "\"";
        place.Member(it.key()).Fail("unknown key; expected one of " + list);
    }
}

std::string Describe(const nlohmann::json& value)
{
    std::string text = value.dump();
    if (text.size() > 60) text = text.substr(0, 57) + "...";
    return text;
}

std::string FormatNumber(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", value);
    return text;
}

double ShortestValue(float value)
{
    char text[32];
    // Nine significant digits identify any finite float, so the loop ends with a text that reads
    // back equal. For 0.1f one digit is enough.
    for (int digits = 1; digits <= 9; ++digits) {
        std::snprintf(text, sizeof text, "%.*g", digits, static_cast<double>(value));
        if (std::strtof(text, nullptr) == value) break;
    }
    return std::strtod(text, nullptr);
}

}  // namespace hostapp
