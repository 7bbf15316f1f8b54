/*
 * Drives the effect's entry point the way a host does: it loads the built plug-in, sends commands
 * and looks at the output, the suites still held and the plug-in registrations. Other tests call
 * the set-up, set-down and exception guard functions directly, which lets them see the globals.
 * Hosts with missing suites or video editor behaviour are imitated by settings made on the fake
 * host before the command is sent.
 */
#include <gtest/gtest.h>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>
#include "app/hosting/Host.h"
#include "app/hosting/HostServices.h"
#include "host/CommandGuard.h"
#include "host/Commands.h"
#include "params/Globals.h"
#include "host/Identity.h"
#include "params/ParamIndex.h"
#include "raster/gpu/GpuState.h"
#include "tests/HostTestSupport.h"

using namespace hostapp;

namespace {

// Each test gets its own host with the plug-in loaded, and fails at the end if any suite is still
// held.
struct Entry : ::testing::Test {
    Host host;
    void SetUp() override { LoadPlugin(host, MORVIX_TEST_PLUGIN); }
    void TearDown() override { EXPECT_EQ(Outstanding(host), std::vector<std::string>{}); }

    // Sends cmd with out_data filled with a sentinel; out is what the effect left in it.
    PF_Err SendOverSentinel(A_long cmd, void* extra, PF_OutData& out)
    {
        PF_InData in = BaseInData(host);
        // Zeroed output would hide a command that writes zeros; over this pattern such a write
        // shows as well.
        std::memset(&out, 0xA5, sizeof out);
        std::vector<PF_ParamDef*> params = ParamPointers(host);
        return SendCommand(host, static_cast<PF_Cmd>(cmd), in, out, params.data(), nullptr, extra);
    }
};

// The hosts a global set-up may meet: only the compositor with its utility suite hands out a plug-in id.
struct SetupCase {
    const char* what;
    bool premiere;
    bool withoutUtilitySuite;
    bool registers;
};
// Registration is expected only in the first row: either the video editor or a missing utility
// suite is enough to prevent it.
const SetupCase SETUP_CASES[] = {
    {"compositor", false, false, true},
    {"video editor", true, false, false},
    {"no utility suite", false, true, false},
};

// Has to run before the command under test, since it changes what the host offers when the effect
// asks.
void PlayHost(Host& host, const SetupCase& c)
{
    if (c.premiere) BehaveAsPremiere(host);
    if (c.withoutUtilitySuite) host.faults.withheldSuites.insert(kAEGPUtilitySuite);
}

// Compares the whole struct as raw bytes, padding included. That works because both sides were
// filled by memset and not member by member.
bool IsSentinel(const PF_OutData& out)
{
    PF_OutData sentinel;
    std::memset(&sentinel, 0xA5, sizeof sentinel);
    return std::memcmp(&out, &sentinel, sizeof out) == 0;
}

}  // namespace

TEST_F(Entry, EnumerationNamesTheEffect)
{
    const EnumerationRecord& e = host.enumeration;
    EXPECT_EQ(e.calls, 1);
    EXPECT_EQ(e.name, "Morvix");
    EXPECT_EQ(e.matchName, MORVIX_MATCH_NAME);
    EXPECT_EQ(e.category, MORVIX_CATEGORY);
    EXPECT_EQ(e.entryPoint, MORVIX_ENTRY_POINT);
    EXPECT_EQ(e.kind, PF_FourCC("eFKT"));
    EXPECT_EQ(e.apiMajor, 13);
    EXPECT_EQ(e.apiMinor, 28);
    EXPECT_EQ(e.reservedInfo, 8);
}

TEST_F(Entry, CommandsWithoutWorkSucceedAndLeaveOutDataUntouched)
{
    PF_UserChangedParamExtra otherParam{PARAM_SCATTER};
    struct Case {
        A_long cmd;
        void* extra;
    };
    // Codes are held as A_long so that values outside the command list, such as 99 and -1, can be
    // sent too. A parameter change is tried both without extra data and for a parameter that calls
    // for no action.
    const Case cases[] = {
        {PF_Cmd_SEQUENCE_SETUP, nullptr},  {PF_Cmd_SEQUENCE_SETDOWN, nullptr},   {PF_Cmd_FRAME_SETUP, nullptr},
        {PF_Cmd_UPDATE_PARAMS_UI, nullptr}, {PF_Cmd_SMART_PRE_RENDER, nullptr}, {PF_Cmd_SMART_RENDER, nullptr},
        {PF_Cmd_USER_CHANGED_PARAM, nullptr}, {PF_Cmd_USER_CHANGED_PARAM, &otherParam},
        {PF_Cmd_NUM_CMDS, nullptr},        {99, nullptr},                        {-1, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cmd);
        PF_OutData out;
        EXPECT_EQ(SendOverSentinel(c.cmd, c.extra, out), PF_Err_NONE);
        EXPECT_TRUE(IsSentinel(out));
    }
}

TEST_F(Entry, GlobalSetupReportsVersionAndFlagsAndAsksForAnIdOnlyWhereItCan)
{
    for (const SetupCase& c : SETUP_CASES) {
        SCOPED_TRACE(c.what);
        // The fixture's host is already loaded as a compositor, so each case loads the plug-in
        // into a host of its own, after PlayHost has shaped it.
        Host fresh;
        PlayHost(fresh, c);
        LoadPlugin(fresh, MORVIX_TEST_PLUGIN);
        GlobalSetup(fresh);  // also checks version and flags against the property list
        EXPECT_EQ(fresh.globalOutData.my_version, MORVIX_VERSION);
        EXPECT_EQ(fresh.globalOutData.out_flags, MORVIX_OUT_FLAGS);
        EXPECT_EQ(fresh.globalOutData.out_flags2, MORVIX_OUT_FLAGS2);
        EXPECT_EQ(fresh.aegpRegistrations, c.registers ? std::vector<std::string>{"Morvix"}
                                                       : std::vector<std::string>{});
        EXPECT_EQ(Outstanding(fresh), std::vector<std::string>{});
    }
}

TEST_F(Entry, AboutShowsNameVersionAndDescription) { EXPECT_EQ(About(host), MORVIX_ABOUT_TEXT); }

TEST_F(Entry, AboutUnderTheVideoEditorWritesNothing)
{
    BehaveAsPremiere(host);
    PF_OutData out;
    EXPECT_EQ(SendOverSentinel(PF_Cmd_ABOUT, nullptr, out), PF_Err_NONE);
    EXPECT_TRUE(IsSentinel(out));
}

TEST_F(Entry, AboutWithoutTheTextSuiteFailsWithBadCallbackParam)
{
    for (bool noBasicSuite : {false, true}) {
        SCOPED_TRACE(noBasicSuite);
        // Clears the fault of the previous round, so that each round fails for one reason only:
        // first the withheld text suite, then the missing basic suite.
        host.faults = {};
        if (noBasicSuite)
            host.faults.noBasicSuite = true;
        else
            host.faults.withheldSuites.insert(kPFANSISuite);
        PF_InData in = BaseInData(host);
        PF_OutData out{};
        EXPECT_EQ(SendCommand(host, PF_Cmd_ABOUT, in, out, nullptr, nullptr, nullptr), PF_Err_BAD_CALLBACK_PARAM);
        // The error must be returned without a half-written about text.
        EXPECT_EQ(out.return_msg[0], '\0');
    }
}

TEST_F(Entry, SetdownBeforeAnyRenderAndTwiceSucceedsAndSetupMayFollow)
{
    GlobalSetup(host);
    GlobalSetdown(host);
    GlobalSetdown(host);
    GlobalSetup(host);
    // Each of the two set-ups registers anew; the set-downs between them neither undo nor block a
    // registration.
    EXPECT_EQ(host.aegpRegistrations.size(), 2u);
}

TEST(GlobalSetup, KeepsTheIdTheHostHandsOutOrLeavesTheIdAlone)
{
    // The global belongs to the whole test program, so its value is put back at the end for later
    // tests.
    const AEGP_PluginID saved = g_pluginId;
    for (const SetupCase& c : SETUP_CASES) {
        SCOPED_TRACE(c.what);
        Host host;
        // Any id other than 0 would do: the global is reset to 0 before each call, so 41 can only
        // have come from this host.
        host.nextPluginId = 41;
        PlayHost(host, c);
        CurrentHostScope current(host);
        PF_InData in = BaseInData(host);
        PF_OutData out{};
        g_pluginId = 0;
        // This overload takes the raw structs and is the effect's own function; the one taking a
        // Host, used above, sends the command to the loaded plug-in.
        EXPECT_EQ(GlobalSetup(&in, &out), PF_Err_NONE);
        EXPECT_EQ(g_pluginId, c.registers ? 41 : 0);
        EXPECT_EQ(Outstanding(host), std::vector<std::string>{});
    }
    g_pluginId = saved;
}

TEST(CommandGuard, ThrownCodesPassAndOtherExceptionsBecomeStructDamaged)
{
    EXPECT_EQ(RunGuarded([] { return PF_Err(7); }), 7);
    // The return type has to be spelled out, because a lambda that only throws would be deduced to
    // return void. Codes are tried both as an A_long and as the bare error constant, since catch
    // clauses match by type.
    EXPECT_EQ(RunGuarded([]() -> PF_Err { throw A_long(PF_Err_OUT_OF_MEMORY); }), PF_Err_OUT_OF_MEMORY);
    EXPECT_EQ(RunGuarded([]() -> PF_Err { throw PF_Err_BAD_CALLBACK_PARAM; }), PF_Err_BAD_CALLBACK_PARAM);
    EXPECT_EQ(RunGuarded([]() -> PF_Err { throw std::bad_alloc(); }), PF_Err_INTERNAL_STRUCT_DAMAGED);
    EXPECT_EQ(RunGuarded([]() -> PF_Err { throw std::runtime_error("x"); }), PF_Err_INTERNAL_STRUCT_DAMAGED);
    EXPECT_EQ(RunGuarded([]() -> PF_Err { throw "text"; }), PF_Err_INTERNAL_STRUCT_DAMAGED);
}

namespace {

// Card objects that note their release in a shared log.
template <typename Interface>
struct LoggedRelease : Interface {
    std::vector<std::string>* log;
    const char* name;
    LoggedRelease(std::vector<std::string>* l, const char* n) : log(l), name(n) {}
    UINT AddRef() override { return 1; }
    // Only notes the name and frees nothing, because the objects live on the test's stack. There
    // is no reference count, so a second release would appear as a second log entry.
    UINT Release() override
    {
        log->push_back(name);
        return 0;
    }
};

struct LoggedBlob : LoggedRelease<ID3DBlob> {
    using LoggedRelease::LoggedRelease;
    const void* GetBufferPointer() override { return nullptr; }
    size_t GetBufferSize() override { return 0; }
};

// The creation calls are here to make the class concrete; if one were reached, it would fail
// rather than hand out an object.
struct LoggedDevice : LoggedRelease<ID3D11Device> {
    using LoggedRelease::LoggedRelease;
    HRESULT CreateBuffer(const D3D11_BUFFER_DESC*, const D3D11_SUBRESOURCE_DATA*, ID3D11Buffer**) override
    {
        return E_NOTIMPL;
    }
    HRESULT CreateShaderResourceView(ID3D11Resource*, const D3D11_SHADER_RESOURCE_VIEW_DESC*,
                                     ID3D11ShaderResourceView**) override
    {
        return E_NOTIMPL;
    }
    HRESULT CreateUnorderedAccessView(ID3D11Resource*, const D3D11_UNORDERED_ACCESS_VIEW_DESC*,
                                      ID3D11UnorderedAccessView**) override
    {
        return E_NOTIMPL;
    }
    HRESULT CreateComputeShader(const void*, SIZE_T, ID3D11ClassLinkage*, ID3D11ComputeShader**) override
    {
        return E_NOTIMPL;
    }
};

// As with the device, the overrides only complete the interface; drawing calls do nothing and Map
// fails.
struct LoggedContext : LoggedRelease<ID3D11DeviceContext> {
    using LoggedRelease::LoggedRelease;
    void CSSetShader(ID3D11ComputeShader*, ID3D11ClassInstance* const*, UINT) override {}
    void CSSetConstantBuffers(UINT, UINT, ID3D11Buffer* const*) override {}
    void CSSetShaderResources(UINT, UINT, ID3D11ShaderResourceView* const*) override {}
    void CSSetUnorderedAccessViews(UINT, UINT, ID3D11UnorderedAccessView* const*, const UINT*) override {}
    void Dispatch(UINT, UINT, UINT) override {}
    void CopyResource(ID3D11Resource*, ID3D11Resource*) override {}
    HRESULT Map(ID3D11Resource*, UINT, D3D11_MAP, UINT, D3D11_MAPPED_SUBRESOURCE*) override { return E_NOTIMPL; }
    void Unmap(ID3D11Resource*, UINT) override {}
};

}  // namespace

TEST(GlobalSetdown, ReleasesTheCardObjectsInOrderAndClearsTheFlags)
{
    std::vector<std::string> log;
    LoggedRelease<ID3D11ComputeShader> shader(&log, "shader");
    LoggedBlob blob(&log, "blob");
    LoggedContext context(&log, "context");
    LoggedDevice device(&log, "device");
    // The globals now point at local objects, so the set-down must null them before this test
    // returns, or later code would follow dangling pointers.
    g_computeShader = &shader;
    g_shaderBlob = &blob;
    g_context = &context;
    g_device = &device;
    // Set to 1 so that the checks for 0 below prove a change.
    g_gpuInitTried = 1;
    g_gpuReady = 1;

    EXPECT_EQ(GlobalSetdown(), PF_Err_NONE);
    // The device comes last, after the shader, blob and context.
    EXPECT_EQ(log, (std::vector<std::string>{"shader", "blob", "context", "device"}));
    EXPECT_EQ(g_computeShader, nullptr);
    EXPECT_EQ(g_shaderBlob, nullptr);
    EXPECT_EQ(g_context, nullptr);
    EXPECT_EQ(g_device, nullptr);
    EXPECT_EQ(g_gpuInitTried, 0);
    EXPECT_EQ(g_gpuReady, 0);

    // With the pointers cleared, a second set-down finds nothing to release and the log stays at
    // four entries.
    EXPECT_EQ(GlobalSetdown(), PF_Err_NONE);
    EXPECT_EQ(log.size(), 4u);
}
