/*
 * Wraps the host's suite calls so that a failure both returns an error code and leaves a message
 * for the host to display. The drawing suites are handled as a set driven by one table: acquiring
 * walks it forwards and undoes its own work on failure, releasing walks it again and carries on
 * past errors. A successful acquire is to be paired with a release of the same name and version.
 */
#include "AEFX_SuiteHelper.h"
#include <iterator>

namespace {

struct DrawbotSuiteName {
    const char* name;
    A_long version;
};

// The position in this table is also the index into acquired[] in AEFX_AcquireDrawbotSuites, so
// reordering entries means changing the casts there.
constexpr DrawbotSuiteName DRAWBOT_SUITE_NAMES[] = {
    {kDRAWBOT_DrawSuite, kDRAWBOT_DrawSuite_Version1},
    {kDRAWBOT_SupplierSuite, kDRAWBOT_SupplierSuite_Version1},
    {kDRAWBOT_SurfaceSuite, kDRAWBOT_SurfaceSuite_Version2},
    {kDRAWBOT_PathSuite, kDRAWBOT_PathSuite_Version1},
};
constexpr int DRAWBOT_SUITE_COUNT = static_cast<int>(std::size(DRAWBOT_SUITE_NAMES));

PF_Err ReportSuiteError(PF_InData* in_data, PF_OutData* out_data, const char* message, PF_Err err)
{
    out_data->out_flags |= PF_OutFlag_DISPLAY_ERROR_MESSAGE;
    // Passing the message through "%s" keeps a percent sign in it from being read as a format. The
    // text must fit return_msg, 255 characters plus the terminator.
    in_data->utils->ansi.sprintf(out_data->return_msg, "%s", message);
    return err;
}

// Releases entries count - 1 down to 0, the reverse of acquiring. If entry 2 fails, count is 2 and
// entries 1 and 0 are released; count 0 releases nothing.
void ReleaseDrawbotSuitesBefore(PF_InData* in_data, int count)
{
    for (int i = count - 1; i >= 0; --i)
        in_data->pica_basicP->ReleaseSuite(DRAWBOT_SUITE_NAMES[i].name, DRAWBOT_SUITE_NAMES[i].version);
}

}  // namespace

PF_Err AEFX_AcquireSuite(PF_InData* in_data, PF_OutData* out_data, const char* name, A_long version,
                         const void** suite)
{
    *suite = nullptr;
    if (in_data->pica_basicP != nullptr) in_data->pica_basicP->AcquireSuite(name, version, suite);
    // The pointer, nulled above, decides success; this also covers a null basic suite, where no
    // call was made.
    if (*suite == nullptr)
        return ReportSuiteError(in_data, out_data, "Not able to acquire AEFX Suite.", PF_Err_BAD_CALLBACK_PARAM);
    return PF_Err_NONE;
}

PF_Err AEFX_ReleaseSuite(PF_InData* in_data, PF_OutData* out_data, const char* name, A_long version)
{
    if (in_data->pica_basicP == nullptr || in_data->pica_basicP->ReleaseSuite(name, version) != kSPNoError)
        return ReportSuiteError(in_data, out_data, "Not able to release AEFX Suite.", PF_Err_BAD_CALLBACK_PARAM);
    return PF_Err_NONE;
}

PF_Err AEFX_AcquireDrawbotSuites(PF_InData* in_data, PF_OutData* out_data, DRAWBOT_Suites* suites)
{
    if (suites == nullptr)
        return ReportSuiteError(in_data, out_data, "NULL suite pointer passed to AEFX_AcquireDrawbotSuites",
                                PF_Err_UNRECOGNIZED_PARAM_TYPE);
    const void* acquired[DRAWBOT_SUITE_COUNT] = {};
    for (int i = 0; i < DRAWBOT_SUITE_COUNT; ++i) {
        const PF_Err err = AEFX_AcquireSuite(in_data, out_data, DRAWBOT_SUITE_NAMES[i].name,
                                             DRAWBOT_SUITE_NAMES[i].version, &acquired[i]);
        if (err != PF_Err_NONE) {
            ReleaseDrawbotSuitesBefore(in_data, i);
            return err;
        }
    }
    // The caller's struct is filled only once all four are held, so a failure leaves it untouched.
    suites->drawbot_suiteP = static_cast<const DRAWBOT_DrawbotSuite1*>(acquired[0]);
    suites->supplier_suiteP = static_cast<const DRAWBOT_SupplierSuite1*>(acquired[1]);
    suites->surface_suiteP = static_cast<const DRAWBOT_SurfaceSuite2*>(acquired[2]);
    suites->path_suiteP = static_cast<const DRAWBOT_PathSuite1*>(acquired[3]);
    return PF_Err_NONE;
}

PF_Err AEFX_ReleaseDrawbotSuites(PF_InData* in_data, PF_OutData* out_data)
{
    PF_Err firstErr = PF_Err_NONE;
    for (const DrawbotSuiteName& suite : DRAWBOT_SUITE_NAMES) {
        const PF_Err err = AEFX_ReleaseSuite(in_data, out_data, suite.name, suite.version);
        // Keeps the first error but goes on, so one failed release does not leave the later suites
        // held.
        if (firstErr == PF_Err_NONE) firstErr = err;
    }
    return firstErr;
}
