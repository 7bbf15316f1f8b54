#include "render/DepthOrder.h"
#include <algorithm>

void OrderByDepth(std::vector<DrawParticle>& drawables)
{
    // stable_sort moves records, so no trail is copied.
    std::stable_sort(drawables.begin(), drawables.end(),
                     [](const DrawParticle& a, const DrawParticle& b) { return a.depth > b.depth; });
}
