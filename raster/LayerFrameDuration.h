// The length of the "Custom Layer" as the host's project knows it.
#pragma once
#include <cstdint>
#include "AE_Effect.h"

// In time-scale units, at least 1; the effect layer's own length (total_time) when the
// host cannot tell.
int32_t CustomLayerDuration(PF_InData* in_data);
