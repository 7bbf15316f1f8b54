// Faults the graphics-card stand-in can be told to make, so tests can drive every fallback.
#pragma once

// The count-th buffer creation from now on (1 is the next) fails with E_OUTOFMEMORY; 0 cancels.
void D3D11FailBufferCreation(int count);
