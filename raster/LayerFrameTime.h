// Which moment of the "Custom Layer" a layer-shaped particle shows.
#pragma once
#include <cstdint>

// The render call's clock, in time-scale units, and the custom layer's length.
struct LayerClock {
    int32_t currentTime;
    int32_t timeStep;
    uint32_t timeScale;
    float timeSeconds;
    int32_t layerDuration;  // at least 1
};

// The frame time for one particle under a TimeTypeCode, snapped down to the time step.
// Returns false when the particle shows no frame (it played once past the layer's end).
bool LayerFrameTime(int32_t timeType, float birthTime, float frameRandom, const LayerClock& clock, int32_t* time);
