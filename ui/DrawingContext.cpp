/*
 * Gathers what drawing needs in a fixed order: the drawing suites, then the event's drawing
 * reference, then the supplier and surface taken from that reference. The first error stops the
 * chain and is returned. Acquiring and releasing are separate calls, so the caller must keep the
 * suites until its last path, pen or brush is gone.
 */
#include "ui/DrawingContext.h"
#include "AEFX_SuiteHelper.h"
#include "AE_EffectSuites.h"

namespace {

PF_Err GetDrawingReference(PF_InData* in_data, PF_OutData* out_data, PF_ContextH contextH, DRAWBOT_DrawRef* reference)
{
    const void* suite = nullptr;
    PF_Err err = AEFX_AcquireSuite(in_data, out_data, kPFEffectCustomUISuite, kPFEffectCustomUISuiteVersion2, &suite);
    if (err != PF_Err_NONE) return err;
    err = static_cast<const PF_EffectCustomUISuite2*>(suite)->PF_GetDrawingReference(contextH, reference);
    // Runs whether or not the reference was obtained, because the suite was acquired either way.
    const PF_Err releaseErr = AEFX_ReleaseSuite(in_data, out_data, kPFEffectCustomUISuite, kPFEffectCustomUISuiteVersion2);
    // The error from getting the reference outranks one from the release.
    return err != PF_Err_NONE ? err : releaseErr;
}

}  // namespace

PF_Err BuildDrawContext(PF_InData* in_data, PF_OutData* out_data, PF_ContextH contextH, DrawContext* context,
                        bool* suitesAcquired)
{
    *context = DrawContext{};
    *suitesAcquired = false;
    PF_Err err = AEFX_AcquireDrawbotSuites(in_data, out_data, &context->suites);
    if (err != PF_Err_NONE) return err;
    *suitesAcquired = true;
    DRAWBOT_DrawRef reference = nullptr;
    err = GetDrawingReference(in_data, out_data, contextH, &reference);
    // Each step runs only if the one before succeeded; after an error the supplier or surface may
    // still be null from the reset above, so context must not be drawn with.
    if (err == PF_Err_NONE) err = context->suites.drawbot_suiteP->GetSupplier(reference, &context->supplier);
    if (err == PF_Err_NONE) err = context->suites.drawbot_suiteP->GetSurface(reference, &context->surface);
    return err;
}

PF_Err ReleaseDrawingSuites(PF_InData* in_data, PF_OutData* out_data)
{
    return AEFX_ReleaseDrawbotSuites(in_data, out_data);
}
