// The "Create Nulls" button: two null layers that drive the A and B placement parameters.
#pragma once
#include "AE_Effect.h"

PF_Err CreateNulls(PF_InData* in_data);
