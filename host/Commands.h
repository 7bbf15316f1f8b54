// The handlers of the commands the effect answers itself.
#pragma once
#include "AE_Effect.h"

PF_Err About(PF_InData* in_data, PF_OutData* out_data);
PF_Err GlobalSetup(PF_InData* in_data, PF_OutData* out_data);
PF_Err GlobalSetdown();
