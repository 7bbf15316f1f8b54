#include "raster/gpu/TileLists.h"
#include <algorithm>
#include <climits>
#include <cmath>
#include "raster/Coverage.h"
#include "raster/gpu/GpuRecords.h"
#include "params/ParallelFor.h"
#include "params/Workers.h"

namespace {

// A rectangle of tiles, inclusive; empty when first beyond last.
struct TileSpan {
    int32_t tx0, ty0, tx1, ty1;
};
constexpr TileSpan NO_TILES{0, 0, -1, -1};

// A pixel limit as an integer, kept within a tile of the grid so huge or endless values
// convert safely; divided by the tile size it still falls before or beyond the grid.
int32_t GridPixel(float v, int32_t tiles)
{
    const float limit = (float)tiles * GPU_TILE_SIZE;
    return (int32_t)std::fmin(std::fmax(v, -1.0f), limit);
}

// The tiles that the particle's bounds touch: its shape's box around (sx, sy), widened to
// whole pixels. Division truncates toward zero.
TileSpan TilesOf(const DrawParticle& q, int32_t shape, int32_t tilesX, int32_t tilesY)
{
    const Point2 ext = CardShapeExtent(q, PrepareShape(q, shape), shape);
    const float left = std::floor(q.sx - ext.x), right = std::ceil(q.sx + ext.x);
    const float top = std::floor(q.sy - ext.y), bottom = std::ceil(q.sy + ext.y);
    if (!(left <= right && top <= bottom)) return NO_TILES;  // not finite
    const int32_t x0 = GridPixel(left, tilesX), x1 = GridPixel(right, tilesX);
    const int32_t y0 = GridPixel(top, tilesY), y1 = GridPixel(bottom, tilesY);
    TileSpan span;
    span.tx0 = std::max(0, x0 / GPU_TILE_SIZE);
    span.ty0 = std::max(0, y0 / GPU_TILE_SIZE);
    span.tx1 = x1 < 0 ? -1 : std::min(x1 / GPU_TILE_SIZE, tilesX - 1);
    span.ty1 = y1 < 0 ? -1 : std::min(y1 / GPU_TILE_SIZE, tilesY - 1);
    return span;
}

template <typename Visit>
void ForTiles(const TileSpan& span, int32_t tilesX, Visit&& visit)
{
    for (int32_t ty = span.ty0; ty <= span.ty1; ++ty)
        for (int32_t tx = span.tx0; tx <= span.tx1; ++tx) visit((size_t)ty * (size_t)tilesX + (size_t)tx);
}

}  // namespace

bool BuildTileLists(const std::vector<DrawParticle>& drawables, int32_t shape, int32_t width, int32_t height,
                    TileLists* lists)
{
    lists->tilesX = (width + GPU_TILE_SIZE - 1) / GPU_TILE_SIZE;
    lists->tilesY = (height + GPU_TILE_SIZE - 1) / GPU_TILE_SIZE;
    const size_t tiles = (size_t)std::max(0, lists->tilesX) * (size_t)std::max(0, lists->tilesY);
    // Each particle's tiles once, in parallel; the counting and the lists keep drawing order.
    std::vector<TileSpan> spans(drawables.size());
    ParallelFor((int64_t)drawables.size(), WorkersFor((int64_t)drawables.size(), GRAIN_PARTICLES), PARTICLES_PER_PIECE,
                [&](int64_t i) { spans[i] = TilesOf(drawables[i], shape, lists->tilesX, lists->tilesY); });

    std::vector<int64_t> counts(tiles + 1, 0);
    for (const TileSpan& span : spans) ForTiles(span, lists->tilesX, [&](size_t t) { ++counts[1 + t]; });
    for (size_t j = 1; j <= tiles; ++j) counts[j] += counts[j - 1];
    if (counts[tiles] > INT32_MAX) return false;
    lists->offsets.assign(counts.begin(), counts.end());

    lists->indices.assign(std::max<size_t>(1, (size_t)counts[tiles]), 0);
    std::vector<int32_t> cursor(lists->offsets.begin(), lists->offsets.end() - 1);
    for (size_t i = 0; i < spans.size(); ++i)
        ForTiles(spans[i], lists->tilesX, [&](size_t t) { lists->indices[(size_t)cursor[t]++] = (int32_t)i; });
    return true;
}
