#include "render/DepthOrder.h"
#include <algorithm>
#include <cstdint>

void OrderByDepth(std::vector<DrawParticle>& drawables)
{
    // The sort runs over small keys; the records then follow the permutation's cycles in
    // place, each moved once and never copied, so no trail is reallocated.
    struct Key {
        float depth;
        uint32_t from;  // the record that belongs at this key's position
    };
    const size_t n = drawables.size();
    std::vector<Key> keys(n);
    for (size_t i = 0; i < n; ++i) keys[i] = Key{drawables[i].depth, (uint32_t)i};
    std::stable_sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) { return a.depth > b.depth; });
    for (size_t start = 0; start < n; ++start) {
        if (keys[start].from == start) continue;
        DrawParticle held = std::move(drawables[start]);
        size_t at = start;
        while (keys[at].from != start) {
            const size_t from = keys[at].from;
            drawables[at] = std::move(drawables[from]);
            keys[at].from = (uint32_t)at;
            at = from;
        }
        drawables[at] = std::move(held);
        keys[at].from = (uint32_t)at;
    }
}
