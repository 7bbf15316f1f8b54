/*
 * Checks the host's record of what has been borrowed: suites, handles, checked-out parameters and
 * objects held by name. Borrowing adds an entry and giving back removes it, while a wrong return
 * leaves a lasting report of its own. Outstanding turns both into lines of text, and SendCommand
 * refuses to pass over them after a command. Tests that call the callbacks directly first open a
 * CurrentHostScope, because suite and handle callbacks receive no host argument.
 */
#include <gtest/gtest.h>
#include "app/hosting/HostError.h"
#include "app/hosting/HostServices.h"

using namespace hostapp;

// These tests play a careless effect: they call the host's callbacks directly, as the effect would
// while a command runs.

namespace {

bool Reports(const Host& host, const std::string& text)
{
    // Matches part of a line, so a test can look for one report while others are present.
    for (const std::string& line : Outstanding(host))
        if (line.find(text) != std::string::npos) return true;
    return false;
}

PF_ParamDef LayerDefinition()
{
    PF_ParamDef def{};
    def.param_type = PF_Param_LAYER;
    return def;
}

}  // namespace

TEST(HostLedger, ReportsSuitesLeftAcquiredAndReleasesNeverAcquired)
{
    Host host;
    CurrentHostScope scope(host);
    const void* suite = nullptr;
    ASSERT_EQ(host.basicSuite.AcquireSuite(kPFANSISuite, 1, &suite), kSPNoError);
    EXPECT_EQ(suite, FindSuite(host, kPFANSISuite, 1));
    EXPECT_EQ(Outstanding(host),
              std::vector<std::string>{"suite \"PF ANSI Suite\" version 1 acquired 1 times, released 0"});
    EXPECT_THROW(RequireNothingOutstanding(host, "about"), HostError);
    host.basicSuite.ReleaseSuite(kPFANSISuite, 1);
    EXPECT_TRUE(Outstanding(host).empty());

    // The variable still holds the ANSI suite's address from above, so null here shows that a
    // failed acquire overwrites it. Failed acquires are not counted either, which is why nothing
    // is outstanding after the withheld one.
    EXPECT_EQ(host.basicSuite.AcquireSuite(kPFWorldSuite, 2, &suite), kSPSuiteNotFoundError);
    EXPECT_EQ(suite, nullptr);
    host.faults.withheldSuites = {kPFANSISuite};
    EXPECT_EQ(host.basicSuite.AcquireSuite(kPFANSISuite, 1, &suite), kSPSuiteNotFoundError);
    EXPECT_TRUE(Outstanding(host).empty());

    host.basicSuite.ReleaseSuite(kPFANSISuite, 1);
    EXPECT_TRUE(Reports(host, "ReleaseSuite of suite \"PF ANSI Suite\" version 1, which is not acquired"));
}

TEST(HostLedger, ReportsHandlesLeftLockedAndUnknownHandles)
{
    Host host;
    CurrentHostScope scope(host);
    PF_Handle h = host.utils.host_new_handle(16);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(host.utils.host_get_handle_size(h), 16u);
    EXPECT_EQ(host.utils.host_lock_handle(h), *h);
    EXPECT_TRUE(Reports(host, "a handle of 16 bytes is left locked (1 locks)"));
    host.utils.host_unlock_handle(h);
    // The handle is unlocked but still alive, and that is not reported: a lock has to be paired
    // within a command, while a handle may live on.
    EXPECT_TRUE(Outstanding(host).empty());

    // Three calls, two of them wrong: the unlock has no lock to match, the first dispose is valid
    // and the second names a handle already gone. The reports keep the order of the calls, and the
    // rejected dispose does not raise handlesDisposed above 1.
    host.utils.host_unlock_handle(h);
    host.utils.host_dispose_handle(h);
    host.utils.host_dispose_handle(h);
    EXPECT_EQ(Outstanding(host), (std::vector<std::string>{
                                     "host_unlock_handle was given a handle that is not locked",
                                     "host_dispose_handle was given a handle the host did not make or already disposed",
                                 }));
    EXPECT_EQ(host.ledger.handlesCreated, 1);
    EXPECT_EQ(host.ledger.handlesDisposed, 1);
}

TEST(HostLedger, CommandsFailWhileAnythingIsOutstanding)
{
    Host host;
    StartPlugin(host, MORVIX_TEST_PLUGIN);
    // Only the address of this variable matters; it stands for an object handed out by a suite.
    int stream = 0;
    LedgerHold(host, "stream", &stream, "zoom stream");
    try {
        SendCommand(host, PF_Cmd_SEQUENCE_SETUP);
        FAIL() << "the held stream went unreported";
    } catch (const HostError& error) {
        EXPECT_STREQ(error.what(), "after PF_Cmd_SEQUENCE_SETUP the effect has not given back what it borrowed:\n"
                                   "  a stream (zoom stream) is not given back");
    }
    // The stream is still held. With the check off the same command returns no error, so the
    // exception above came from the ledger and not from the effect.
    host.failOnOutstanding = false;
    EXPECT_EQ(SendCommand(host, PF_Cmd_SEQUENCE_SETUP), PF_Err_NONE);
}

TEST(HostLedger, ObjectsOtherSuitesHandOut)
{
    Host host;
    int stream = 0;
    LedgerHold(host, "stream", &stream, "zoom stream of the camera");
    EXPECT_TRUE(Reports(host, "a stream (zoom stream of the camera) is not given back"));
    EXPECT_TRUE(LedgerDrop(host, "stream", &stream));
    EXPECT_TRUE(Outstanding(host).empty());
    // The first drop removed the entry, so the second finds none, returns false and leaves a
    // report.
    EXPECT_FALSE(LedgerDrop(host, "stream", &stream));
    EXPECT_TRUE(Reports(host, "a stream was given back that is not handed out"));
}

TEST(HostLedger, SuiteRegistryRefusesASecondTableUnderOneName)
{
    Host host;
    // Static, so the tables outlive the host, which keeps their addresses: FindSuite below returns
    // the very pointer that was registered.
    static const PF_WorldSuite2 world{}, other{};
    RegisterSuite(host, kPFWorldSuite, 2, &world);
    EXPECT_NO_THROW(RegisterSuite(host, kPFWorldSuite, 2, &world));
    EXPECT_THROW(RegisterSuite(host, kPFWorldSuite, 2, &other), HostError);
    // Name and version together form the key, so version 3 may use the table that version 2
    // refused.
    EXPECT_NO_THROW(RegisterSuite(host, kPFWorldSuite, 3, &other));
    EXPECT_EQ(FindSuite(host, kPFWorldSuite, 2), &world);
}

TEST(HostCheckouts, HookFaultsAndBalance)
{
    Host host;
    // Two records give the valid indices 0 and 1; the tests check out index 1, and 5 is out of
    // range.
    host.params = {LayerDefinition(), LayerDefinition()};
    static PF_Pixel pixels[4] = {};
    std::vector<CheckoutRequest> requests;
    int checkins = 0;
    host.checkoutHook = [&](Host&, const CheckoutRequest& request, PF_ParamDef& param) {
        requests.push_back(request);
        param.u.ld.data = pixels;
        param.u.ld.width = param.u.ld.height = 2;
        return PF_Err_NONE;
    };
    host.checkinHook = [&](Host&, const PF_ParamDef& param) {
        EXPECT_EQ(param.u.ld.data, pixels);
        checkins++;
    };
    CurrentHostScope scope(host);
    PF_InData in = BaseInData(host);

    PF_ParamDef layer{};
    ASSERT_EQ(PF_CHECKOUT_PARAM(&in, 1, 30, 1, 30, &layer), PF_Err_NONE);
    EXPECT_EQ(layer.u.ld.data, pixels);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].whatTime, 30);
    EXPECT_TRUE(Reports(host, "parameter 1 checked out at time 30 is not checked in"));
    PF_ParamDef copy = layer;  // the effect may keep and hand back a copy
    // The copy lives at another address and is still accepted, so a checkout is not recognised by
    // the address of its record.
    EXPECT_EQ(PF_CHECKIN_PARAM(&in, &copy), PF_Err_NONE);
    EXPECT_EQ(checkins, 1);
    EXPECT_TRUE(Outstanding(host).empty());

    // This fault bypasses both hooks: requests and checkins stay at 1 although the checkout and
    // the check-in succeed.
    host.faults.checkoutWithoutPixels = true;
    ASSERT_EQ(PF_CHECKOUT_PARAM(&in, 1, 0, 1, 30, &layer), PF_Err_NONE);
    EXPECT_EQ(layer.u.ld.data, nullptr);
    EXPECT_EQ(PF_CHECKIN_PARAM(&in, &layer), PF_Err_NONE);
    EXPECT_EQ(requests.size(), 1u);
    EXPECT_EQ(checkins, 1);

    host.faults.refuseCheckout = true;
    EXPECT_EQ(PF_CHECKOUT_PARAM(&in, 1, 0, 1, 30, &layer), PF_Err_BAD_CALLBACK_PARAM);
    // The refusal is still switched on, yet the answer is the index error, so the index is tested
    // first. Neither failed call is counted, which leaves the ledger at 2 checkouts and 2
    // check-ins.
    EXPECT_EQ(PF_CHECKOUT_PARAM(&in, 5, 0, 1, 30, &layer), PF_Err_INVALID_INDEX);
    EXPECT_EQ(host.ledger.checkouts, 2);
    EXPECT_EQ(host.ledger.checkins, 2);
    EXPECT_TRUE(Outstanding(host).empty());

    // Both successful checkouts have been returned, so this check-in has no partner; it returns an
    // error and is reported as well.
    EXPECT_EQ(PF_CHECKIN_PARAM(&in, &layer), PF_Err_BAD_CALLBACK_PARAM);
    EXPECT_TRUE(Reports(host, "checkin_param was given a parameter record that is not checked out"));
}
