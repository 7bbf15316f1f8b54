/*
 * Answers the effect's colour picker from the host's desk instead of a dialog, and logs the call
 * there whether it was answered or cancelled.
 */
#include "app/panel/ColorPicker.h"
#include "AE_EffectSuites.h"
#include "app/hosting/HostServices.h"

namespace hostapp {

namespace {

PF_Err ColorPickerDialog(const A_char* title, const PF_PixelFloat* sample, PF_Boolean, PF_PixelFloat* result)
{
    LockedHost host = LockCurrentHost();
    if (!host || !sample || !result) return PF_Err_BAD_CALLBACK_PARAM;
    ColorPickerDesk& desk = PickerDeskOf(*host);
    PickerCall call{title ? title : "", {sample->red, sample->green, sample->blue}, desk.answer};
    // An answer serves one picker: a second one opened during the same event is cancelled.
    desk.answer.reset();
    desk.calls.push_back(call);
    // On cancel the effect's result is left unwritten.
    if (!call.answer) return PF_Interrupt_CANCEL;
    *result = PF_PixelFloat{sample->alpha, (*call.answer)[0], (*call.answer)[1], (*call.answer)[2]};
    return PF_Err_NONE;
}

const PFAppSuite1 g_appSuite = {ColorPickerDialog};

}  // namespace

ColorPickerDesk& PickerDeskOf(Host& host) { return HostExtension<ColorPickerDesk>(host, "panel colour picker"); }

void RegisterColorPickerSuite(Host& host) { RegisterSuite(host, kPFAppSuite, kPFAppSuiteVersion1, &g_appSuite); }

}  // namespace hostapp
