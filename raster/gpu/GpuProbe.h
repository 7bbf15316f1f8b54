// Whether the graphics card may be offered a frame.
#pragma once

// Once initialisation has been attempted the card is usable exactly when it succeeded;
// before that, a throw-away device tells whether one can be made at all.
bool GpuUsable();
