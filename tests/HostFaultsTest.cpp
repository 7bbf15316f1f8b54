/*
 * Loads the test plug-in into a simulated host, makes that host fail in chosen ways and checks
 * what the effect answers. A fault is a field of host.faults that holds until it is reset, so a
 * test switches one off before it tries the next case. Several tests end by asking Outstanding
 * whether the effect still holds something it borrowed. The last test sets no fault and takes
 * arbitrary data from creation to disposal.
 */
#include <gtest/gtest.h>
#include "app/hosting/ArbValues.h"
#include "app/hosting/Host.h"
#include "app/hosting/HostError.h"
#include "app/hosting/HostServices.h"
#include "host/Identity.h"
#include "params/ParamIndex.h"
#include "tests/HostTestSupport.h"

using namespace hostapp;

namespace {

void LoadAndSetUp(Host& host)
{
    LoadPlugin(host, MORVIX_TEST_PLUGIN);
    GlobalSetup(host);
}

}  // namespace

TEST(HostFaults, MissingSuitesFailAboutAndSkipTheRegistration)
{
    Host host;
    LoadAndSetUp(host);
    EXPECT_EQ(host.aegpRegistrations, std::vector<std::string>{"Morvix"});
    EXPECT_EQ(About(host), MORVIX_ABOUT_TEXT);

    host.faults.withheldSuites = {kPFANSISuite};
    EXPECT_EQ(SendCommand(host, PF_Cmd_ABOUT), PF_Err_BAD_CALLBACK_PARAM);
    host.faults.withheldSuites.clear();
    host.faults.noBasicSuite = true;
    EXPECT_EQ(SendCommand(host, PF_Cmd_ABOUT), PF_Err_BAD_CALLBACK_PARAM);
    host.faults.noBasicSuite = false;

    // Set-up runs a second time, now without the suite that registration needs. The count staying
    // at 1 shows that registration was skipped, and the absence of an exception shows that this
    // does not fail the command.
    host.faults.withheldSuites = {kAEGPUtilitySuite};
    GlobalSetup(host);
    EXPECT_EQ(host.aegpRegistrations.size(), 1u);
    EXPECT_TRUE(Outstanding(host).empty());
}

TEST(HostFaults, ParameterSetUpFailures)
{
    Host host;
    LoadAndSetUp(host);
    host.faults.failAddParamAt = PARAM_SHAPE;
    try {
        ParamsSetup(host);
        FAIL() << "the failed add_param went unnoticed";
    } catch (const HostError& error) {
        EXPECT_STREQ(error.what(), "the effect failed PF_Cmd_PARAMS_SETUP with error 4");
    }
    // The records before the refused one stay, indices 0 to PARAM_SHAPE - 1, so their number
    // equals the failing index.
    EXPECT_EQ(host.params.size(), size_t(PARAM_SHAPE));
    EXPECT_FALSE(host.customUI.has_value());

    host.faults.failAddParamAt = -1;
    host.faults.registerUiError = PF_Err_INTERNAL_STRUCT_DAMAGED;
    EXPECT_THROW(ParamsSetup(host), HostError);
    // A second set-up starts the list anew: the count is PARAM_COUNT without the records of the
    // first attempt on top. The custom UI request is recorded even though the host answers it with
    // an error.
    EXPECT_EQ(host.params.size(), size_t(PARAM_COUNT));
    ASSERT_TRUE(host.customUI.has_value());
    EXPECT_EQ(host.customUI->events, PF_CustomEFlag_EFFECT);
    EXPECT_TRUE(Outstanding(host).empty());
}

TEST(HostFaults, RefusedHandlesAndEmptyLocks)
{
    Host host;
    LoadAndSetUp(host);
    host.faults.refuseNewHandle = true;
    ParamsSetup(host);
    EXPECT_EQ(host.params.size(), size_t(PARAM_COUNT));
    EXPECT_EQ(host.params[PARAM_COLOR_GRADIENT].u.arb_d.dephault, nullptr);
    EXPECT_THROW(NewArbValue(host, PARAM_COLOR_GRADIENT), HostError);

    host.faults.refuseNewHandle = false;
    PF_ArbitraryH gradient = NewArbValue(host, PARAM_COLOR_GRADIENT);
    // A handle that locks to nothing prints as empty text without an error. The same handle prints
    // normally once locking works again, so its value was not harmed.
    host.faults.lockYieldsNothing = true;
    EXPECT_EQ(PrintArbValue(host, PARAM_COLOR_GRADIENT, gradient), "");
    host.faults.lockYieldsNothing = false;
    EXPECT_EQ(PrintArbValue(host, PARAM_COLOR_GRADIENT, gradient), "0%,50%,100%");
    DisposeArbValue(host, PARAM_COLOR_GRADIENT, gradient);
    // Outstanding reports handles left locked, not handles left alive, so this confirms that locks
    // and unlocks balanced.
    EXPECT_TRUE(Outstanding(host).empty());
}

TEST(HostFaults, PremiereGetsNoProjectSuitesAndNoAboutText)
{
    Host host;
    BehaveAsPremiere(host);
    StartPlugin(host, MORVIX_TEST_PLUGIN);
    EXPECT_EQ(host.globalOutData.my_version, MORVIX_VERSION);
    EXPECT_TRUE(host.aegpRegistrations.empty());
    EXPECT_EQ(About(host), "");
    ShutDownPlugin(host);
    EXPECT_FALSE(host.globallySetUp);

    // The suite callbacks take no host argument, so the scope sets the host they act on. The ANSI
    // suite is still offered here, so the empty about text does not come from its absence.
    CurrentHostScope scope(host);
    const void* suite = nullptr;
    EXPECT_EQ(host.basicSuite.AcquireSuite(kAEGPUtilitySuite, kAEGPUtilitySuiteVersion13, &suite), kSPSuiteNotFoundError);
    EXPECT_EQ(host.basicSuite.AcquireSuite(kPFANSISuite, kPFANSISuiteVersion1, &suite), kSPNoError);
    host.basicSuite.ReleaseSuite(kPFANSISuite, kPFANSISuiteVersion1);
}

TEST(HostArbValues, EveryOperationGoesThroughTheEffect)
{
    Host host;
    StartPlugin(host, MORVIX_TEST_PLUGIN);
    PF_ArbitraryH gradient = NewArbValue(host, PARAM_COLOR_GRADIENT);
    std::vector<A_u_char> flat = FlattenArbValue(host, PARAM_COLOR_GRADIENT, gradient);
    EXPECT_EQ(flat.size(), 140u);
    PF_ArbitraryH restored = UnflattenArbValue(host, PARAM_COLOR_GRADIENT, flat);
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(CompareArbValues(host, PARAM_COLOR_GRADIENT, gradient, restored), PF_ArbCompare_EQUAL);
    EXPECT_EQ(UnflattenArbValue(host, PARAM_COLOR_GRADIENT, std::vector<A_u_char>(100)), nullptr);

    // This default belongs to the host's parameter list, so it is missing from the disposals
    // below.
    PF_ArbitraryH curve = host.params[PARAM_SCALE_OVER_LIFE].u.arb_d.dephault;
    PF_ArbitraryH copy = CopyArbValue(host, PARAM_SCALE_OVER_LIFE, curve);
    PF_ArbitraryH halfway = InterpArbValue(host, PARAM_SCALE_OVER_LIFE, curve, copy, 0.5);
    EXPECT_EQ(PrintArbValue(host, PARAM_SCALE_OVER_LIFE, halfway), "100,100");

    // Four values are disposed, copy, halfway, gradient and restored, so the host must hold
    // exactly four handles fewer.
    size_t before = host.handles.size();
    for (PF_ArbitraryH h : {copy, halfway}) DisposeArbValue(host, PARAM_SCALE_OVER_LIFE, h);
    for (PF_ArbitraryH h : {gradient, restored}) DisposeArbValue(host, PARAM_COLOR_GRADIENT, h);
    EXPECT_EQ(host.handles.size(), before - 4);
    EXPECT_TRUE(Outstanding(host).empty());

    try {
        NewArbValue(host, PARAM_TRANSFORM);
        FAIL();
    } catch (const HostError& error) {
        EXPECT_STREQ(error.what(), "parameter 4 (\"Transform\") holds no arbitrary data");
    }
}
