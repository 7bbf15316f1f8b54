/*
 * Exercises the helpers through which an effect borrows function suites from its host: the handler
 * class, the single-suite calls and the drawing-suite bundle. The fixture registers empty drawing
 * tables with a fake host, whose ledger counts what is acquired and released. After every test the
 * tear-down demands that nothing is still held, so the failure paths are checked for leaks as
 * well.
 */
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "AEFX_SuiteHelper.h"
#include "AEGP_SuiteHandler.h"
#include "app/hosting/Host.h"
#include "app/hosting/HostServices.h"

using namespace hostapp;

namespace {

// Empty tables stand in for the drawing suites: only their presence matters here.
const DRAWBOT_DrawbotSuite1 DRAW_SUITE{};
const DRAWBOT_SupplierSuite1 SUPPLIER_SUITE{};
const DRAWBOT_SurfaceSuite2 SURFACE_SUITE{};
const DRAWBOT_PathSuite1 PATH_SUITE{};

// Members are built in order of declaration: current refers to host, so host must stay above it.
struct EntrySuites : ::testing::Test {
    Host host;
    CurrentHostScope current{host};
    PF_InData in{};
    PF_OutData out{};

    void SetUp() override
    {
        RegisterSuite(host, kDRAWBOT_DrawSuite, kDRAWBOT_DrawSuite_Version1, &DRAW_SUITE);
        RegisterSuite(host, kDRAWBOT_SupplierSuite, kDRAWBOT_SupplierSuite_Version1, &SUPPLIER_SUITE);
        RegisterSuite(host, kDRAWBOT_SurfaceSuite, kDRAWBOT_SurfaceSuite_Version2, &SURFACE_SUITE);
        RegisterSuite(host, kDRAWBOT_PathSuite, kDRAWBOT_PathSuite_Version1, &PATH_SUITE);
        in = BaseInData(host);
    }
    void TearDown() override { EXPECT_EQ(Outstanding(host), std::vector<std::string>{}); }

    // A failed helper has to leave both the text and the display flag in out; a test that checks
    // two failures in a row has to clear out between them.
    void ExpectReported(const char* message)
    {
        EXPECT_STREQ(out.return_msg, message);
        EXPECT_TRUE(out.out_flags & PF_OutFlag_DISPLAY_ERROR_MESSAGE);
    }
};

}  // namespace

TEST_F(EntrySuites, HandlerAcquiresEachSuiteOnceAndReleasesAllAtTheEnd)
{
    {
        AEGP_SuiteHandler suites(in.pica_basicP);
        EXPECT_NE(suites.ANSICallbacksSuite1(), nullptr);
        EXPECT_EQ(suites.ANSICallbacksSuite1(), suites.ANSICallbacksSuite1());
        EXPECT_NE(suites.UtilitySuite13(), nullptr);
        // Three calls for this suite have been made by now, yet the host must have been asked only
        // once.
        EXPECT_EQ(host.ledger.suites[SuiteKey(kPFANSISuite, 1)].acquired, 1);
        EXPECT_FALSE(Outstanding(host).empty());
    }
    EXPECT_EQ(host.ledger.suites[SuiteKey(kPFANSISuite, 1)].released, 1);
}

TEST_F(EntrySuites, HandlerThrowsBadCallbackParamForAMissingSuite)
{
    EXPECT_THROW(AEGP_SuiteHandler(nullptr), A_long);
    // Building the handler still succeeds with the suite withheld; the exception comes only when
    // CompSuite25 asks for it.
    host.faults.withheldSuites.insert(kAEGPCompSuite);
    AEGP_SuiteHandler suites(in.pica_basicP);
    try {
        suites.CompSuite25();
        FAIL() << "no exception";
    } catch (A_long err) {
        EXPECT_EQ(err, PF_Err_BAD_CALLBACK_PARAM);
    }
}

TEST_F(EntrySuites, SingleSuiteHelpersReportWhatTheyCouldNotDo)
{
    const void* suite = nullptr;
    EXPECT_EQ(AEFX_AcquireSuite(&in, &out, kPFANSISuite, 1, &suite), PF_Err_NONE);
    EXPECT_NE(suite, nullptr);
    EXPECT_EQ(AEFX_ReleaseSuite(&in, &out, kPFANSISuite, 1), PF_Err_NONE);
    EXPECT_EQ(out.out_flags, 0);

    // A failed acquire must also null the pointer, which still holds the suite from the successful
    // call above.
    EXPECT_EQ(AEFX_AcquireSuite(&in, &out, "No Such Suite", 1, &suite), PF_Err_BAD_CALLBACK_PARAM);
    EXPECT_EQ(suite, nullptr);
    ExpectReported("Not able to acquire AEFX Suite.");

    // Without the basic suite there is nothing to release through. The output is cleared first so
    // that the message checked below can't be left over from the failed acquire.
    in.pica_basicP = nullptr;
    out = {};
    EXPECT_EQ(AEFX_ReleaseSuite(&in, &out, kPFANSISuite, 1), PF_Err_BAD_CALLBACK_PARAM);
    ExpectReported("Not able to release AEFX Suite.");
}

TEST_F(EntrySuites, DrawingSuitesComeAndGoTogether)
{
    DRAWBOT_Suites suites{};
    ASSERT_EQ(AEFX_AcquireDrawbotSuites(&in, &out, &suites), PF_Err_NONE);
    EXPECT_EQ(suites.drawbot_suiteP, &DRAW_SUITE);
    EXPECT_EQ(suites.supplier_suiteP, &SUPPLIER_SUITE);
    EXPECT_EQ(suites.surface_suiteP, &SURFACE_SUITE);
    EXPECT_EQ(suites.path_suiteP, &PATH_SUITE);
    EXPECT_EQ(AEFX_ReleaseDrawbotSuites(&in, &out), PF_Err_NONE);

    // A null destination has its own error code and message. Any suite taken before the check
    // would show up as outstanding in the tear-down.
    EXPECT_EQ(AEFX_AcquireDrawbotSuites(&in, &out, nullptr), PF_Err_UNRECOGNIZED_PARAM_TYPE);
    ExpectReported("NULL suite pointer passed to AEFX_AcquireDrawbotSuites");
}

TEST_F(EntrySuites, AMissingDrawingSuiteReleasesThoseBeforeIt)
{
    host.faults.withheldSuites.insert(kDRAWBOT_SurfaceSuite);
    DRAWBOT_Suites suites{};
    EXPECT_EQ(AEFX_AcquireDrawbotSuites(&in, &out, &suites), PF_Err_BAD_CALLBACK_PARAM);
    ExpectReported("Not able to acquire AEFX Suite.");
    // The count of 1 shows that the supplier suite had really been acquired before the surface
    // suite failed. The tear-down check alone would also pass if no suite had been taken at all.
    EXPECT_EQ(host.ledger.suites[SuiteKey(kDRAWBOT_SupplierSuite, 1)].released, 1);
}
