// Which particles each 32 x 32 tile of the output must walk, in drawing order.
#pragma once
#include <cstdint>
#include <vector>
#include "raster/DrawParticle.h"

struct TileLists {
    int32_t tilesX = 0, tilesY = 0;
    // Tile t (row by row) lists indices[offsets[t]] to indices[offsets[t + 1] - 1]; offsets
    // has tilesX x tilesY + 1 entries, and indices at least one (0 when no tile lists any).
    std::vector<int32_t> offsets;
    std::vector<int32_t> indices;
    size_t Count() const { return (size_t)offsets.back(); }
};

// Lists each particle in every tile its bounds touch: two passes over the particles and
// one running sum. False when the lists would not fit the card's 32-bit indices.
bool BuildTileLists(const std::vector<DrawParticle>& drawables, int32_t shape, int32_t width, int32_t height,
                    TileLists* lists);
