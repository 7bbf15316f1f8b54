// Announces the parameter set and the custom user interface to the host.
#pragma once
#include "AE_Effect.h"

PF_Err ParamsSetup(PF_InData* in_data, PF_OutData* out_data);
