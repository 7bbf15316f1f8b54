// The drawing objects of one draw event: the four drawing suites, then the supplier and
// surface of the event's drawing reference.
#pragma once
#include "AE_EffectUI.h"
#include "ui/Drawing.h"

// Acquires the suites (none stays acquired when one is missing) and fills context. An error
// after the suites were acquired leaves them acquired: ReleaseDrawingSuites gives them back.
// *suitesAcquired tells whether it must be called.
PF_Err BuildDrawContext(PF_InData* in_data, PF_OutData* out_data, PF_ContextH contextH, DrawContext* context,
                        bool* suitesAcquired);
PF_Err ReleaseDrawingSuites(PF_InData* in_data, PF_OutData* out_data);
