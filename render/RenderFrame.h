// Draws one frame of the effect into the output world.
#pragma once
#include "AE_Effect.h"

PF_Err RenderFrame(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[], PF_LayerDef* output);
