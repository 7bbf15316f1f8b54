// Events of the effect's own controls in the Effect Controls panel.
#pragma once
#include "AE_EffectUI.h"

PF_Err HandleEvent(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[], PF_LayerDef* output,
                   PF_EventExtra* extra);
