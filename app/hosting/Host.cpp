/*
 * Sends commands to the loaded effect and keeps the context its callbacks depend on. SendCommand
 * makes the host current for the calling thread, so callbacks without a context argument can find
 * it through LockCurrentHost. Per-thread pointers hold the current host and checkout hook, while
 * the count of running commands is shared under the host's mutex. When that count returns to zero,
 * the ledger of borrowed resources can be checked.
 */
#include "app/hosting/Host.h"
#include "app/hosting/HostError.h"
#include "app/hosting/HostServices.h"

namespace hostapp {

namespace {
// Separate for each thread, so reading or setting it needs no lock, and threads may run commands
// for different hosts at once.
thread_local Host* t_currentHost = nullptr;
thread_local const CheckoutHook* t_checkoutHook = nullptr;
}

Host::Host() : utils(HostUtilCallbacks()), basicSuite(HostBasicSuite())
{
    RegisterBuiltInSuites(*this);
}

// The order matters: set-down runs the effect's code, which may still use its handles, so the
// handles are freed after it and the module is unloaded last.
Host::~Host()
{
    if (globallySetUp && plugin.effectMain) {
        globallySetUp = false;
        failOnOutstanding = false;  // a destructor has no one to report to
        PF_InData in = BaseInData(*this);
        PF_OutData out{};
        SendCommand(*this, PF_Cmd_GLOBAL_SETDOWN, in, out, nullptr, nullptr, nullptr);
    }
    FreeAllHandles(*this);
    UnloadPluginModule(plugin);
}

Host* CurrentHost() { return t_currentHost; }

LockedHost LockCurrentHost()
{
    LockedHost locked;
    locked.host = t_currentHost;
    // The returned object carries the lock, so the host stays locked for as long as the caller
    // keeps it. Without a current host nothing is locked.
    if (locked.host) locked.lock = std::unique_lock(locked.host->mutex);
    return locked;
}

// Saves the earlier host and puts it back on exit, so a command sent from inside another command
// leaves the outer one's context intact.
CurrentHostScope::CurrentHostScope(Host& host) : previous_(t_currentHost) { t_currentHost = &host; }
CurrentHostScope::~CurrentHostScope() { t_currentHost = previous_; }

ThreadCheckoutScope::ThreadCheckoutScope(CheckoutHook hook) : hook_(std::move(hook)), previous_(t_checkoutHook)
{
    // Points at the member, not the constructor's argument, so the pointer stays good for the life
    // of the scope.
    t_checkoutHook = &hook_;
}
ThreadCheckoutScope::~ThreadCheckoutScope() { t_checkoutHook = previous_; }

const CheckoutHook* ThreadCheckoutHook() { return t_checkoutHook; }

CallFault InjectedFault(const Host& host, const std::string& call, const std::string& subject)
{
    return host.faults.callFault ? host.faults.callFault(call, subject) : CallFault::NONE;
}

void BehaveAsPremiere(Host& host) { host.applId = PF_AppID_PremierePro; }
bool IsPremiere(const Host& host) { return host.applId == PF_AppID_PremierePro; }

PF_InData BaseInData(Host& host)
{
    PF_InData in{};
    in.inter = HostInteractCallbacks();
    in.utils = &host.utils;
    // HostFromRef compares this address with the current host when the effect calls back.
    in.effect_ref = static_cast<PF_ProgPtr>(&host);
    in.version.major = static_cast<A_short>(PF_PLUG_IN_VERSION);
    in.version.minor = static_cast<A_short>(PF_PLUG_IN_SUBVERS);
    in.appl_id = host.applId;
    in.num_params = static_cast<A_long>(host.params.size());
    in.time_step = 1;
    in.local_time_step = 1;
    // A scale of 1 keeps times computed as value over scale well defined even when the caller sets
    // no times.
    in.time_scale = 1;
    in.downsample_x = {1, 1};
    in.downsample_y = {1, 1};
    in.pixel_aspect_ratio = {1, 1};
    in.pica_basicP = host.faults.noBasicSuite ? nullptr : &host.basicSuite;
    return in;
}

// The pointers refer to the vector's elements and go stale if host.params reallocates, so the
// array is built afresh when needed.
std::vector<PF_ParamDef*> ParamPointers(Host& host)
{
    std::vector<PF_ParamDef*> pointers;
    for (PF_ParamDef& def : host.params) pointers.push_back(&def);
    return pointers;
}

PF_Err SendCommand(Host& host, PF_Cmd cmd, PF_InData& inData, PF_OutData& outData, PF_ParamDef* params[],
                   PF_LayerDef* output, void* extra)
{
    if (!host.plugin.effectMain) throw HostError("cannot send " + CommandName(cmd) + ": no plug-in is loaded");
    PF_Err err = PF_Err_NONE;
    {
        std::lock_guard guard(host.mutex);
        // Counted under the lock, which is released before effectMain runs so that other threads'
        // callbacks are not held up for the whole command.
        ++host.commandsRunning;
    }
    {
        CurrentHostScope scope(host);
        err = host.plugin.effectMain(cmd, &inData, &outData, params, output, extra);
    }
    std::lock_guard guard(host.mutex);
    // The decrement comes first so that it happens even when the check is off. With two renders
    // running, the first to finish brings the count from 2 to 1 and checks nothing; the second
    // reaches 0 and checks for both.
    if (--host.commandsRunning == 0 && host.failOnOutstanding) RequireNothingOutstanding(host, CommandName(cmd));
    return err;
}

PF_Err SendCommand(Host& host, PF_Cmd cmd, void* extra)
{
    PF_InData in = BaseInData(host);
    PF_OutData out{};
    std::vector<PF_ParamDef*> params = ParamPointers(host);
    return SendCommand(host, cmd, in, out, params.data(), nullptr, extra);
}

std::string CommandName(PF_Cmd cmd)
{
    static const char* const names[] = {
        "PF_Cmd_ABOUT", "PF_Cmd_GLOBAL_SETUP", "PF_Cmd_UNUSED_0", "PF_Cmd_GLOBAL_SETDOWN", "PF_Cmd_PARAMS_SETUP",
        "PF_Cmd_SEQUENCE_SETUP", "PF_Cmd_SEQUENCE_RESETUP", "PF_Cmd_SEQUENCE_FLATTEN", "PF_Cmd_SEQUENCE_SETDOWN",
        "PF_Cmd_DO_DIALOG", "PF_Cmd_FRAME_SETUP", "PF_Cmd_RENDER", "PF_Cmd_FRAME_SETDOWN",
        "PF_Cmd_USER_CHANGED_PARAM", "PF_Cmd_UPDATE_PARAMS_UI", "PF_Cmd_EVENT", "PF_Cmd_GET_EXTERNAL_DEPENDENCIES",
        "PF_Cmd_COMPLETELY_GENERAL", "PF_Cmd_QUERY_DYNAMIC_FLAGS", "PF_Cmd_AUDIO_RENDER", "PF_Cmd_AUDIO_SETUP",
        "PF_Cmd_AUDIO_SETDOWN", "PF_Cmd_ARBITRARY_CALLBACK", "PF_Cmd_SMART_PRE_RENDER", "PF_Cmd_SMART_RENDER",
    };
    // Stops the build if the table and the command count drift apart, since the command number is
    // the index: 11 gives "PF_Cmd_RENDER".
    static_assert(sizeof names / sizeof names[0] == PF_Cmd_NUM_CMDS);
    if (cmd >= 0 && cmd < PF_Cmd_NUM_CMDS) return names[cmd];
    return "command " + std::to_string(static_cast<long>(cmd));
}

}  // namespace hostapp
