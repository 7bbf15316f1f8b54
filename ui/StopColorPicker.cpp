/*
 * Runs the host's colour dialog for one gradient stop and stores the answer. The record is locked
 * only in WriteStopColor, after the dialog has closed, so it is never held locked while the user
 * chooses. The function returns no error in any case, and its outcome shows only in the flags and
 * the record.
 */
#include "ui/StopColorPicker.h"
#include "AEFX_SuiteHelper.h"
#include "AE_EffectSuites.h"
#include "params/RecordCounts.h"
#include "ui/LockedRecord.h"

namespace {

const char* const PICKER_TITLE = "Pick Stop Color";

void WriteStopColor(PF_InData* in_data, PF_Handle gradientH, int stop, const PF_PixelFloat& color)
{
    LockedRecord<GradientRecord> gradient(in_data, gradientH);
    // The stop count is read again here, after the dialog, so an index that no longer exists
    // writes nothing.
    if (!gradient.get() || stop >= GradientStopCount(*gradient.get())) return;
    GradientStop& s = gradient.get()->stops[stop];
    s.red = color.red;
    s.green = color.green;
    s.blue = color.blue;
}

}  // namespace

PF_Err PickStopColor(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* param, PF_Handle gradientH, int stop,
                     const PF_PixelFloat& sample, PF_EventExtra* extra)
{
    // Set before anything can return early: the click has already changed the selection, which
    // must be reported even if the dialog is cancelled or never opens.
    param->uu.change_flags = PF_ChangeFlag_CHANGED_VALUE;
    extra->evt_out_flags = PF_EO_HANDLED_EVENT;
    const void* suite = nullptr;
    if (AEFX_AcquireSuite(in_data, out_data, kPFAppSuite, kPFAppSuiteVersion1, &suite) != PF_Err_NONE)
        return PF_Err_NONE;
    // Starts as the current colour, so it holds a defined value whatever the dialog writes.
    PF_PixelFloat result = sample;
    const PF_Err picked =
        static_cast<const PFAppSuite1*>(suite)->PF_AppColorPickerDialog(PICKER_TITLE, &sample, false, &result);
    // Released before the answer is examined, so confirming and cancelling both give the suite
    // back.
    AEFX_ReleaseSuite(in_data, out_data, kPFAppSuite, kPFAppSuiteVersion1);
    if (picked == PF_Err_NONE) {
        WriteStopColor(in_data, gradientH, stop, result);
        param->uu.change_flags = PF_ChangeFlag_CHANGED_VALUE;
    }
    return PF_Err_NONE;
}
