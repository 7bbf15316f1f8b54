// Acquiring single suites and the four drawing suites with the host's error display:
// on failure the message goes into out_data->return_msg and the host shows it.
#pragma once
#include "AE_Effect.h"
#include "DrawbotSuite.h"

PF_Err AEFX_AcquireSuite(PF_InData* in_data, PF_OutData* out_data, const char* name, A_long version,
                         const void** suite);
PF_Err AEFX_ReleaseSuite(PF_InData* in_data, PF_OutData* out_data, const char* name, A_long version);

// Acquires Draw, Supplier, Surface and Path in that order; on a failure those already acquired are released.
PF_Err AEFX_AcquireDrawbotSuites(PF_InData* in_data, PF_OutData* out_data, DRAWBOT_Suites* suites);
PF_Err AEFX_ReleaseDrawbotSuites(PF_InData* in_data, PF_OutData* out_data);
