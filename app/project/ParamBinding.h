// The effect's parameters as a project sets them: each named parameter resolved to its
// host index, its value checked against the definition, and its keys sorted in time.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>
#include <nlohmann/json.hpp>
#include "AE_Effect.h"
#include "app/project/ExpressionEntry.h"
#include "app/project/Keys.h"
#include "app/project/Project.h"

namespace hostapp {

// What the host learned from the effect at parameter set-up.
struct EffectParams {
    std::vector<PF_ParamDef> defs;                  // index 0 the input layer, then one per added parameter
    std::vector<std::vector<uint8_t>> flatDefaults;  // stored form of each arbitrary-data default, else empty
};

constexpr int LAYER_NONE = -1;

struct ParamKey {
    double seconds = 0.0;
    double number = 0.0;          // slider value, angle in 16.16 fixed, popup choice, checkbox 0 or 1
    int layer = LAYER_NONE;       // layer parameters: an index into the project's layers
    std::vector<uint8_t> record;  // arbitrary data: the record's stored form
    KeyEasing easing;             // how the value runs through this key (popups, checkboxes, layers hold)
};

struct ParamTrack {
    int index = 0;
    std::vector<ParamKey> keys;  // ascending in time; one key for a value that does not change
    ExpressionText expression;   // sliders and angles: evaluated over the keys' value at every frame
};

// A parameter setting given outside the project file, "--set Transform=50".
struct ParamOverride {
    std::string name;
    nlohmann::json value;
};

// Splits KEY=VALUE; VALUE is JSON where it parses as JSON and a string otherwise.
ParamOverride ParseOverride(const std::string& text);

// Resolves a parameter name: "Seed", "Turbulence/Seed" (a name inside its group) or "#61".
// Returns the host index or -1.
int FindParam(const EffectParams& effect, const std::string& name);

// The names closest to name, for an error message.
std::vector<std::string> ClosestParamNames(const EffectParams& effect, const std::string& name, size_t most);

// One track per parameter the project or an override sets, in host index order; an
// override replaces the project's setting of the same parameter. Throws ProjectError.
std::vector<ParamTrack> BindParams(const Project& project, const EffectParams& effect,
                                   const std::vector<ParamOverride>& overrides);

// One parameter's track from its value as a project writes it (a value, {"keys": ...} or an
// expression entry); throws ProjectError through place.
ParamTrack ReadParamTrack(const nlohmann::json& value, const JsonPlace& place, const EffectParams& effect, int index,
                          const Project& project);

// The name a project gives the parameter: its own name where no earlier parameter has it,
// otherwise "Group/Name".
std::string ProjectParamName(const EffectParams& effect, int index);

// The popup's choices as the effect spelled them.
std::vector<std::string> PopupChoices(const PF_ParamDef& def);

}  // namespace hostapp
