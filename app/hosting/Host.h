// The host application's side of the effect protocol: one loaded plug-in, one effect instance,
// the services it is offered, the faults tests inject into them and the ledger of what it borrowed.
#pragma once
#include <any>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>
#include "AE_Effect.h"
#include "AE_EffectSuites.h"
#include "AE_GeneralPlug.h"
#include "app/hosting/Ledger.h"
#include "app/hosting/Pipl.h"
#include "app/hosting/PluginModule.h"

namespace hostapp {

// The application id this host gives in in_data when it is not playing the video editor.
constexpr A_long HOST_APPL_ID = PF_FourCC("MrvH");

// What an injected fault makes of one call of a project suite: an error, or success that
// hands back no handle (a call without one then does nothing).
enum class CallFault { NONE, FAIL, YIELD_NOTHING };

// One checkout_param call, as the effect asked for it.
struct CheckoutRequest {
    PF_ParamIndex index = 0;
    A_long whatTime = 0;
    A_long timeStep = 0;
    A_u_long timeScale = 0;
};

// Services the host can refuse or spoil, one switch per fallback or failure the effect handles.
struct HostFaults {
    std::set<std::string> withheldSuites;   // by name, every version
    bool noBasicSuite = false;              // in_data->pica_basicP is null
    bool refuseNewHandle = false;           // host_new_handle returns null
    bool lockYieldsNothing = false;         // host_lock_handle returns null
    PF_ParamIndex failAddParamAt = -1;      // add_param of this index fails ...
    PF_Err addParamError = PF_Err_OUT_OF_MEMORY;  // ... with this error
    PF_Err registerUiError = PF_Err_NONE;   // register_ui answers this
    bool refuseCheckout = false;            // checkout_param fails ...
    PF_Err checkoutError = PF_Err_BAD_CALLBACK_PARAM;  // ... with this error
    bool checkoutWithoutPixels = false;     // checkout_param hands a layer whose data is null
    // checkout_param refuses (with checkoutError) each checkout this answers true for.
    std::function<bool(const CheckoutRequest& request)> refuseCheckoutOf;
    // Project-suite calls to spoil, by the call's name ("AEGP_CreateNullInComp") and what it acts
    // on: a layer's or stream's name, a parameter's index, or "" where there is nothing to name.
    std::function<CallFault(const std::string& call, const std::string& subject)> callFault;
};

// Fills param for a checkout (param starts as the host's definition of that index); a non-zero
// result refuses it. The check-in hook gets the same record back to release what the checkout gave.
typedef std::function<PF_Err(Host& host, const CheckoutRequest& request, PF_ParamDef& param)> CheckoutHook;
typedef std::function<void(Host& host, const PF_ParamDef& param)> CheckinHook;

// A block of host memory behind a PF_Handle: the handle is the address of data.
struct HostHandleBlock {
    void* data = nullptr;
    A_u_longlong size = 0;
    int lockCount = 0;
    int emptyLocks = 0;  // locks answered with null by the lockYieldsNothing fault
};

struct HostCheckout {
    CheckoutRequest request;
    bool viaHook = false;
};

struct Host {
    Host();
    ~Host();
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    PluginModule plugin;
    std::vector<A_u_char> piplBytes;
    PiplList pipl;
    PiplIdentity piplIdentity;
    EnumerationRecord enumeration;

    A_long applId = HOST_APPL_ID;
    HostFaults faults;
    Ledger ledger;
    // After each command, anything the effect still holds makes SendCommand throw HostError naming
    // the command. Tests that inspect a leak themselves turn it off.
    bool failOnOutstanding = true;

    // Global set-up succeeded and no set-down has been sent since.
    bool globallySetUp = false;
    // What the effect reported at global set-up and about.
    PF_OutData globalOutData{};
    std::string aboutText;

    // The parameter definitions: index 0 the input layer, then the effect's in the order added.
    std::vector<PF_ParamDef> params;
    std::optional<PF_CustomUIInfo> customUI;
    std::deque<std::string> paramTexts;  // copies of the strings the definitions point at

    std::map<std::pair<std::string, A_long>, const void*> suites;
    std::map<PF_Handle, std::unique_ptr<HostHandleBlock>> handles;
    std::map<A_long, HostCheckout> checkouts;  // by the token written into PF_ParamDef::unused
    A_long nextCheckoutToken = 1;
    CheckoutHook checkoutHook;
    CheckinHook checkinHook;

    AEGP_PluginID nextPluginId = 1;
    std::vector<std::string> aegpRegistrations;  // plug-in names given to AEGP_RegisterWithAEGP
    std::vector<std::string> reports;  // texts of AEGP_ReportInfo

    // State other parts of the host application attach to this host, by a key of their choosing.
    std::map<std::string, std::any> extensions;

    // Held by every callback and ledger call, so that render threads may share one host.
    mutable std::recursive_mutex mutex;
    // Commands being sent now, on any thread; what the effect borrows balances only when none is.
    int commandsRunning = 0;

    PF_UtilCallbacks utils{};
    SPBasicSuite basicSuite{};
};

// The state of type T another part of the application keeps on this host under key, made by T's
// default constructor on first use.
template <class T>
T& HostExtension(Host& host, const std::string& key)
{
    std::any& slot = host.extensions[key];
    if (!slot.has_value()) slot = std::make_shared<T>();
    return *std::any_cast<std::shared_ptr<T>&>(slot);
}

// The host running a command on this thread (suite and handle callbacks carry no context), or null.
// Callbacks made on a thread that runs no command find no host and are refused.
Host* CurrentHost();

// While it lives, checkouts asked for by the commands this thread sends go to hook instead of
// the host's checkoutHook, without the host's lock held: render threads that share one host
// each serve the layers of their own frame.
class ThreadCheckoutScope {
public:
    explicit ThreadCheckoutScope(CheckoutHook hook);
    ~ThreadCheckoutScope();
    ThreadCheckoutScope(const ThreadCheckoutScope&) = delete;
    ThreadCheckoutScope& operator=(const ThreadCheckoutScope&) = delete;

private:
    CheckoutHook hook_;
    const CheckoutHook* previous_;
};
// The hook of this thread's innermost ThreadCheckoutScope, or null.
const CheckoutHook* ThreadCheckoutHook();

// Makes suite available to AcquireSuite under name and version; suite is a record of function
// pointers that outlives the host. Registering a different record under a taken name and version
// throws HostError, so two parts of the application never silently replace each other's suite.
void RegisterSuite(Host& host, const std::string& name, A_long version, const void* suite);
const void* FindSuite(const Host& host, const std::string& name, A_long version);

// The fault the host's tests injected into this call, or CallFault::NONE.
CallFault InjectedFault(const Host& host, const std::string& call, const std::string& subject = "");

// How a call with an injected fault answers: A_Err_GENERIC for CallFault::FAIL; A_Err_NONE for
// CallFault::YIELD_NOTHING, with *handle (where the call hands one back) set to null; nothing
// when no fault is injected and the call runs as usual.
template <typename Handle>
std::optional<A_Err> FaultAnswer(const Host& host, const std::string& call, const std::string& subject, Handle* handle)
{
    const CallFault fault = InjectedFault(host, call, subject);
    if (fault == CallFault::NONE) return std::nullopt;
    if (fault == CallFault::YIELD_NOTHING && handle) *handle = Handle{};
    return fault == CallFault::FAIL ? A_Err_GENERIC : A_Err_NONE;
}
inline std::optional<A_Err> FaultAnswer(const Host& host, const std::string& call, const std::string& subject = "")
{
    return FaultAnswer(host, call, subject, static_cast<void**>(nullptr));
}

// Plays the video editor: its application id, and none of the compositor's project suites.
void BehaveAsPremiere(Host& host);
bool IsPremiere(const Host& host);

// Loads the plug-in file, decodes its property list, enumerates it and checks that both agree.
void LoadPlugin(Host& host, const std::string& path);
// LoadPlugin, global set-up and parameter set-up, each checked; what `morvix info` and most tests need.
void StartPlugin(Host& host, const std::string& path);

// in_data as the host fills it for every command: callbacks, utilities, effect_ref, basic suite,
// application id, API version and parameter count. Callers add times and sizes.
PF_InData BaseInData(Host& host);
// The host's current parameter array: pointers to host.params, for a command's params argument.
std::vector<PF_ParamDef*> ParamPointers(Host& host);

// Sends one command through EffectMain with this host current on the thread and returns the
// effect's result unchanged (then checks the ledger, see failOnOutstanding, unless commands of
// other threads are still running: the last one to finish checks it).
PF_Err SendCommand(Host& host, PF_Cmd cmd, PF_InData& inData, PF_OutData& outData, PF_ParamDef* params[],
                   PF_LayerDef* output, void* extra);
// The same with BaseInData, a cleared out_data, the host's parameters and no output.
PF_Err SendCommand(Host& host, PF_Cmd cmd, void* extra = nullptr);

// The commands of the plug-in's life; each throws HostError when the effect fails, naming the command
// and the error code. GlobalSetup checks my_version and the flags against the property list.
void GlobalSetup(Host& host);
void ParamsSetup(Host& host);
std::string About(Host& host);
void GlobalSetdown(Host& host);
// Sends global set-down when set-up is owed one; what every command-line tool does before it exits.
// The host's destructor sends a set-down still owed, ignoring its result.
void ShutDownPlugin(Host& host);

// A host-side handle (not counted as the effect's): memory the host owns and hands to the effect,
// freed with the host.
PF_Handle NewHostHandle(Host& host, A_u_longlong size);
// The block behind a handle, or null when the host did not make it or it was disposed.
HostHandleBlock* FindHandle(Host& host, PF_Handle handle);

// A readable name for a command, "PF_Cmd_ABOUT".
std::string CommandName(PF_Cmd cmd);

}  // namespace hostapp
