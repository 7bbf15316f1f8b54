// One visible pixel of an emitter layer, in full-resolution composition pixels.
#pragma once
#include <vector>
#include "particles/UninitialisedAllocator.h"

struct EmitterSample {
    float x, y;
    float red, green, blue;
    float alpha;  // greater than 0.01
};

// In scan order: rows from the top, columns from the left; a sample index refers to this order.
typedef std::vector<EmitterSample, UninitialisedAllocator<EmitterSample>> EmitterSampleList;
