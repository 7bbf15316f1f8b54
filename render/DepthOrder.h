// Painter's order: the farthest record first, so the nearest is drawn last and lies on top.
#pragma once
#include <cstdint>
#include <vector>
#include "raster/DrawParticle.h"

// What the order of one record depends on: its depth, and where the record is.
struct DepthKey {
    float depth;
    uint32_t from;
};

// Sorts keys[0] to keys[count - 1] far to near, stably: keys of equal depth keep their order.
// Records whose depths the keys hold, in the keys' order, ordered by OrderByDepth, come out in
// the order the keys are left in. Runs on up to `workers` threads; the order does not depend on
// how many.
void SortFarToNear(DepthKey* keys, size_t count, int workers);

// Stable, so records of equal depth stay in the order compaction left them.
void OrderByDepth(std::vector<DrawParticle>& drawables);
