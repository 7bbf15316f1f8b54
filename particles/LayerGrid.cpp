// Layer to grid conversion, rows in parallel; each cell written by one worker.
#include "particles/LayerGrid.h"

namespace {

// One pass over the layer yields both the cells and the row totals. Each row has its own span of
// cells and its own counter, so the workers need no locking.
template <typename Traits>
void ConvertRows(const PF_LayerDef& layer, PixelValue* cells, int32_t* visibleInRow)
{
    const int32_t width = layer.width;
    const int32_t height = layer.height;
#pragma omp parallel for schedule(static)
    for (int32_t y = 0; y < height; ++y) {
        // Widened before multiplying, because the cell offset of a large layer can exceed what
        // int32_t holds.
        PixelValue* row = cells + (intptr_t)y * width;
        int32_t visible = 0;
        for (int32_t x = 0; x < width; ++x) {
            row[x] = ReadPixel<Traits>(PixelAddress<Traits>(layer, x, y));
            visible += row[x].a > VISIBLE_ALPHA;
        }
        visibleInRow[y] = visible;
    }
}

}  // namespace

LayerGrid MakeLayerGrid(const PF_LayerDef* layer, PF_PixelFormat format)
{
    LayerGrid grid{0, 0, nullptr, {}};
    // On this early return cells stays null, so check width and height before reading them.
    if (layer == nullptr || layer->data == nullptr || layer->width < 1 || layer->height < 1) return grid;
    grid.width = layer->width;
    grid.height = layer->height;
    // Every cell is written below, so the cells start uninitialised.
    grid.cells = std::make_unique_for_overwrite<PixelValue[]>((size_t)grid.width * (size_t)grid.height);
    grid.visibleInRow.resize((size_t)grid.height);
    DispatchPixelFormat(format, [&](auto traits) {
        ConvertRows<decltype(traits)>(*layer, grid.cells.get(), grid.visibleInRow.data());
    });
    return grid;
}
