// Copies the parameters at the frame's time into a RenderSettings record.
#pragma once
#include "AE_Effect.h"
#include "params/RenderSettings.h"

void MakeRenderSettings(PF_ParamDef* params[], const PF_LayerDef* output, PF_InData* in_data,
                        RenderSettings* settings);
