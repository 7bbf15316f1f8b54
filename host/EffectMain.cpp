// The host's command entry: one switch, one handler per command, one guard around them all.
#include "host/EntryPoints.h"
#include "commands/CreateNulls.h"
#include "host/CommandGuard.h"
#include "host/Commands.h"
#include "params/ArbitraryCallback.h"
#include "params/ParamIndex.h"
#include "params/ParamsSetup.h"
#include "render/RenderFrame.h"
#include "ui/HandleEvent.h"

namespace {

// Only the "A/B Control Nulls" button acts on a change; the other supervised parameters need nothing.
PF_Err UserChangedParam(PF_InData* in_data, const PF_UserChangedParamExtra* extra)
{
    // The null test has to come first, as the second test reads through the pointer. Other
    // parameters report success without any work.
    if (extra == nullptr || extra->param_index != PARAM_CONTROL_NULLS) return PF_Err_NONE;
    return CreateNulls(in_data);
}

// What extra points to depends on the command, so each case casts it to its own type; a cast moved
// to another case would misread the host's data.
PF_Err Dispatch(PF_Cmd cmd, PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[], PF_LayerDef* output,
                void* extra)
{
    switch (cmd) {
    case PF_Cmd_ABOUT:
        return About(in_data, out_data);
    case PF_Cmd_GLOBAL_SETUP:
        return GlobalSetup(in_data, out_data);
    case PF_Cmd_GLOBAL_SETDOWN:
        return GlobalSetdown();
    case PF_Cmd_PARAMS_SETUP:
        return ParamsSetup(in_data, out_data);
    case PF_Cmd_RENDER:
        return RenderFrame(in_data, out_data, params, output);
    case PF_Cmd_USER_CHANGED_PARAM:
        return UserChangedParam(in_data, static_cast<const PF_UserChangedParamExtra*>(extra));
    case PF_Cmd_EVENT:
        return HandleEvent(in_data, out_data, params, output, static_cast<PF_EventExtra*>(extra));
    case PF_Cmd_ARBITRARY_CALLBACK:
        return HandleArbitraryCallback(in_data, static_cast<PF_ArbParamsExtra*>(extra));
    // Commands without a handler answer with success, so the host does not see an error for them.
    default:
        return PF_Err_NONE;
    }
}

}  // namespace

PF_EXPORT PF_Err EffectMain(PF_Cmd cmd, PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[],
                            PF_LayerDef* output, void* extra)
{
    // Capturing by reference works because RunGuarded calls the lambda before it returns. An
    // A_long thrown in any handler comes back here as the command's result.
    return RunGuarded([&] { return Dispatch(cmd, in_data, out_data, params, output, extra); });
}
