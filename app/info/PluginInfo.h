// What `morvix info` reports about a started plug-in: identity, about text, property list and
// parameter table, as one JSON object and as text printed from it.
#pragma once
#include <nlohmann/json.hpp>
#include <string>
#include "app/hosting/Host.h"

namespace hostapp {

// host has run global set-up, about and parameter set-up. Prints arbitrary-data defaults through
// the effect, so the host is not const.
nlohmann::ordered_json PluginInfoJson(Host& host);
std::string PluginInfoText(const nlohmann::ordered_json& info);

// "float slider", "group start" ...; "type N" for a type this host does not know.
std::string ParamTypeName(PF_ParamType type);
// 1.2 for my_version 0x00090001.
std::string VersionText(A_u_long version);

}  // namespace hostapp
