// Painter's order: the farthest record first, so the nearest is drawn last and lies on top.
#pragma once
#include <vector>
#include "raster/DrawParticle.h"

// Stable, so records of equal depth stay in the order compaction left them.
void OrderByDepth(std::vector<DrawParticle>& drawables);
