// The host's callbacks on the curve and gradient records: make, copy, store, compare, interpolate, print.
#pragma once
#include "AE_Effect.h"

PF_Err HandleArbitraryCallback(PF_InData* in_data, PF_ArbParamsExtra* extra);
