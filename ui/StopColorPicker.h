// The colour picker a double click on a gradient stop opens, through the host's app suite.
#pragma once
#include "AE_EffectUI.h"

// The stop is already selected in the record behind gradientH, which is not locked; sample is
// its colour. Opens the picker titled "Pick Stop Color" on it and, when the user confirms,
// gives the stop the chosen colour if it still exists. Marks the event handled and sets the
// parameter's change flag; a missing app suite shows the host's error and opens nothing.
PF_Err PickStopColor(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* param, PF_Handle gradientH, int stop,
                     const PF_PixelFloat& sample, PF_EventExtra* extra);
