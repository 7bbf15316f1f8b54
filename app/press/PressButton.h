// Pressing one of the effect's buttons, as the host's Effect Controls would: the command goes
// through the effect's entry point with the session's project open for edits.
#pragma once
#include <string>
#include <vector>
#include "app/project/ProjectSession.h"

namespace hostapp {

// The host index of the button parameter named name ("A/B Control Nulls", "#86"); throws
// ProjectError naming the buttons there are otherwise.
PF_ParamIndex FindButton(const EffectParams& effect, const std::string& name);

// Sends PF_Cmd_USER_CHANGED_PARAM for the button at index, at the composition's start, and
// returns the edits the effect made to the project (one sentence each, in order). Throws
// HostError when the effect returns an error or leaves anything borrowed; edits made before a
// failure stay, as they would in a host.
std::vector<std::string> PressButton(ProjectSession& session, PF_ParamIndex index);

}  // namespace hostapp
