// Reading checked values out of a project's JSON, with errors that name the file and key.
#pragma once
#include <initializer_list>
#include <string>
#include <nlohmann/json.hpp>

namespace hostapp {

// Where a value sits: the file and the key path inside it ("layers[2].width").
struct JsonPlace {
    std::string file;
    std::string key;

    JsonPlace Member(const std::string& name) const;
    JsonPlace Element(size_t index) const;
    [[noreturn]] void Fail(const std::string& what) const;
};

const nlohmann::json& RequireObject(const nlohmann::json& value, const JsonPlace& place);
const nlohmann::json& RequireArray(const nlohmann::json& value, const JsonPlace& place);
double RequireNumber(const nlohmann::json& value, const JsonPlace& place);
double RequireNumberIn(const nlohmann::json& value, const JsonPlace& place, double low, double high);
int RequireWhole(const nlohmann::json& value, const JsonPlace& place, int low, int high);
std::string RequireString(const nlohmann::json& value, const JsonPlace& place);

// Fails on any member of object not in allowed, naming the member and the keys expected.
void RejectUnknownKeys(const nlohmann::json& object, const JsonPlace& place, std::initializer_list<const char*> allowed);

// Short text of a JSON value for messages, cut to a readable length.
std::string Describe(const nlohmann::json& value);
// A number as a person writes it: 100, 0.5, -30000.
std::string FormatNumber(double value);
// The double whose shortest text is the float's shortest text, so 0.1f prints as 0.1, not 0.100000001.
double ShortestValue(float value);

}  // namespace hostapp
