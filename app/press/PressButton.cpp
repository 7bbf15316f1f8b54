/*
 * Finds a button parameter by name and presses it by sending the effect a user-changed-parameter
 * command while the session's project is bound for edits. PressButton takes the index as
 * FindButton returns it and does not check it again. What the press did is read from the session's
 * change list, as the entries added since the press began.
 */
#include "app/press/PressButton.h"
#include "app/customlayer/CustomLayerSuites.h"
#include "app/hosting/HostError.h"
#include "app/output/RenderSuites.h"
#include "app/project/FrameCall.h"
#include "app/project/ProjectError.h"

namespace hostapp {

namespace {

std::vector<std::string> ButtonNames(const EffectParams& effect)
{
    std::vector<std::string> names;
    for (const PF_ParamDef& def : effect.defs)
        if (def.param_type == PF_Param_BUTTON) names.push_back("\"" + std::string(def.name) + "\"");
    return names;
}

// Unbinds the project however the command ends.
struct EditableBinding {
    Host& host;
    EditableBinding(Host& h, ProjectSession& session) : host(h) { BindCustomLayerProject(host, &session, true); }
    ~EditableBinding() { BindCustomLayerProject(host, nullptr); }
};

}  // namespace

PF_ParamIndex FindButton(const EffectParams& effect, const std::string& name)
{
    const int index = FindParam(effect, name);
    // A negative index means the name was not found, so it is tested before the cast to size_t.
    if (index >= 0 && effect.defs[(size_t)index].param_type == PF_Param_BUTTON) return index;
    std::string buttons;
    for (const std::string& button : ButtonNames(effect)) buttons += (buttons.empty() ? "" : ", ") + button;
    throw ProjectError("the button", name,
                       std::string(index < 0 ? "no parameter has this name" : "this parameter is not a button") +
                           "; the buttons are " + (buttons.empty() ? "none" : buttons));
}

std::vector<std::string> PressButton(ProjectSession& session, PF_ParamIndex index)
{
    Host& host = session.host;
    RegisterRenderSuites(host);
    // The list may already hold changes from earlier presses. With 3 entries here and 5 after the
    // command, the last two are returned.
    const size_t before = session.changes.size();
    PF_InData in = ProjectInData(session, 0);
    PF_OutData out{};
    PF_UserChangedParamExtra extra{index};
    std::vector<PF_ParamDef*> params = ParamPointers(host);
    PF_Err err = PF_Err_NONE;
    {
        // This inner scope unbinds the project before the error check below, and also when
        // SendCommand throws.
        EditableBinding binding(host, session);
        err = SendCommand(host, PF_Cmd_USER_CHANGED_PARAM, in, out, params.data(), nullptr, &extra);
    }
    if (err != PF_Err_NONE)
        throw HostError("pressing \"" + std::string(session.effect.defs[(size_t)index].name) +
                        "\": the effect returned error " + std::to_string(err));
    return std::vector<std::string>(session.changes.begin() + (long)before, session.changes.end());
}

}  // namespace hostapp
