// Emitter sampling: every visible pixel yields one sample, in scan order, and its weight.
#include "particles/EmitterSampling.h"
#include <memory>
#include <new>
#include "params/ParamIndex.h"
#include "params/ParallelFor.h"
#include "params/Workers.h"
#include "particles/LayerCheckout.h"
#include "raster/PixelTraits.h"

namespace {

// Pixels with alpha above this are visible: they emit.
constexpr float VISIBLE_ALPHA = 0.01f;

// The least stored alpha that is visible, for whole-number channels: converting never lowers a
// value, so a pixel is visible exactly when its stored alpha reaches this, and the scans compare
// the stored values without converting each.
template <typename Traits>
typename Traits::Channel LeastVisibleAlpha()
{
    static const typename Traits::Channel least = [] {
        typename Traits::Channel v = 0;
        while (!(Traits::Read(v) > VISIBLE_ALPHA)) ++v;
        return v;
    }();
    return least;
}

// Whether a pixel is visible, for the scans of a layer at one depth.
template <typename Traits>
struct Visibility {
    typename Traits::Channel least = LeastVisibleAlpha<Traits>();
    bool operator()(const typename Traits::Channel* pixel) const { return pixel[0] >= least; }
};

template <>
struct Visibility<PixelFloatTraits> {
    bool operator()(const float* pixel) const { return pixel[0] > VISIBLE_ALPHA; }
};

// One layer on its way to a sample list and, when one is wanted, its weight table.
struct Listing {
    LayerView layer;
    float offX, offY;
    EmitterSampleList* samples;
    WeightTable* table;  // null: the list alone
    float variation;
    int32_t selector;
    std::vector<size_t> rowStart;  // each row's first sample, then the list's end; empty when none is visible
};

// The layer centred in the frame, whatever its size.
Listing CentredListing(const LayerView& layer, const RenderSettings& settings, EmitterSampleList& samples,
                       WeightTable* table, float variation, int32_t selector)
{
    const float offX = ((float)settings.outputWidth - (float)layer.width) * 0.5f;
    const float offY = ((float)settings.outputHeight - (float)layer.height) * 0.5f;
    return Listing{layer, offX, offY, &samples, table, variation, selector, {}};
}

size_t RowsOf(const Listing& l) { return l.rowStart.empty() ? 0 : l.rowStart.size() - 1; }

template <typename Traits>
size_t VisibleInRow(const LayerView& layer, int32_t row)
{
    const Visibility<Traits> visible;
    size_t count = 0;
    for (int32_t column = 0; column < layer.width; ++column) count += visible(PixelAddress<Traits>(layer, column, row));
    return count;
}

// Counts every row's visible pixels in all the listings at once, rows shared out among workers,
// and turns the counts into each row's first slot, so that the lists keep scan order whatever
// the number of workers and no converted copy of a layer is kept.
void CountRows(Listing* listings, int32_t n)
{
    std::vector<int64_t> rowBase((size_t)n + 1, 0);
    int64_t pixels = 0;
    for (int32_t k = 0; k < n; ++k) {
        Listing& l = listings[k];
        const int32_t rows = HasPixels(l.layer) ? l.layer.height : 0;
        // A layer with more pixels than a list can number could not be listed even if all were visible.
        if (rows > 0 && (size_t)l.layer.width * (size_t)l.layer.height > (size_t)UINT32_MAX + 1)
            throw std::bad_alloc();
        l.rowStart.assign((size_t)rows + 1, 0);
        rowBase[(size_t)k + 1] = rowBase[(size_t)k] + rows;
        pixels += (int64_t)l.layer.width * rows;
    }
    ParallelFor(rowBase[(size_t)n], WorkersFor(pixels, GRAIN_PIXELS), ROWS_PER_PIECE, [&](int64_t i) {
        int32_t k = 0;
        while (i >= rowBase[(size_t)k + 1]) ++k;
        Listing& l = listings[k];
        const int32_t row = (int32_t)(i - rowBase[(size_t)k]);
        DispatchPixelFormat(l.layer.format, [&](auto traits) {
            l.rowStart[(size_t)row + 1] = VisibleInRow<decltype(traits)>(l.layer, row);
        });
    });
    for (int32_t k = 0; k < n; ++k) {
        std::vector<size_t>& start = listings[k].rowStart;
        for (size_t row = 1; row < start.size(); ++row) start[row] += start[row - 1];
        if (start.back() == 0) start.clear();
    }
}

// Writes the row's samples, and their weights when the listing has a table, at the row's slots.
template <typename Traits>
void WriteRow(const Listing& l, int32_t row)
{
    const SampleLayout& layout = l.samples->layout;
    PackedSample<Traits>* next =
        reinterpret_cast<PackedSample<Traits>*>(l.samples->records.data()) + l.rowStart[(size_t)row];
    float* weight = l.table ? l.table->runningSums.data() + l.rowStart[(size_t)row] : nullptr;
    const uint32_t rowPlace = (uint32_t)row * (uint32_t)l.layer.width;
    const Visibility<Traits> visible;
    for (int32_t column = 0; column < l.layer.width; ++column) {
        const typename Traits::Channel* pixel = PixelAddress<Traits>(l.layer, column, row);
        if (!visible(pixel)) continue;
        const PackedSample<Traits> packed{rowPlace + (uint32_t)column, {pixel[0], pixel[1], pixel[2], pixel[3]}};
        *next++ = packed;
        if (weight)
            *weight++ = SampleWeight(SampleOfPixel<Traits>(layout, column, row, pixel), l.variation, l.selector);
    }
}

// Sizes and writes every listing's samples and weights in pieces of rows, taken from the
// listings in turn; each table's running sum follows its pieces as they finish, so the sums of
// both lists form beside the writing. meanwhile, when given, runs as a piece of its own.
void WriteListings(Listing* listings, int32_t n, const RenderSettings& settings,
                   const std::function<void()>& meanwhile)
{
    struct Piece {
        int32_t listing;
        int32_t firstRow;
    };
    std::vector<Piece> pieces;
    std::vector<std::unique_ptr<RunningSumChain>> chains((size_t)n);
    size_t mostRows = 0;
    int64_t pixels = 0;
    for (int32_t k = 0; k < n; ++k) {
        Listing& l = listings[k];
        const size_t rows = RowsOf(l);
        const size_t count = rows > 0 ? l.rowStart[rows] : 0;
        l.samples->layout = SampleLayout{l.layer.format, std::max(l.layer.width, 1), l.offX, l.offY,
                                         UsableDownsample(settings.downsampleX), UsableDownsample(settings.downsampleY)};
        l.samples->records.resize(count * PackedSampleBytes(l.layer.format));
        l.samples->count = count;
        mostRows = std::max(mostRows, rows);
        pixels += (int64_t)rows * l.layer.width;
        if (!l.table) continue;
        SizeWeightTable(*l.table, count);
        std::vector<size_t> pieceStart;
        for (size_t row = 0; row < rows; row += ROWS_PER_PIECE) pieceStart.push_back(l.rowStart[row]);
        pieceStart.push_back(count);
        chains[(size_t)k] = std::make_unique<RunningSumChain>(*l.table, std::move(pieceStart));
    }
    for (size_t row = 0; row < mostRows; row += ROWS_PER_PIECE)
        for (int32_t k = 0; k < n; ++k)
            if (row < RowsOf(listings[k])) pieces.push_back(Piece{k, (int32_t)row});
    const int64_t extra = meanwhile ? 1 : 0;
    ParallelFor((int64_t)pieces.size() + extra, WorkersFor(pixels, GRAIN_PIXELS), 1, [&](int64_t p) {
        if (p < extra) return meanwhile();
        const Piece piece = pieces[(size_t)(p - extra)];
        const Listing& l = listings[piece.listing];
        const int32_t end = std::min(piece.firstRow + (int32_t)ROWS_PER_PIECE, (int32_t)RowsOf(l));
        DispatchPixelFormat(l.layer.format, [&](auto traits) {
            for (int32_t row = piece.firstRow; row < end; ++row) WriteRow<decltype(traits)>(l, row);
        });
        if (l.table) chains[(size_t)piece.listing]->Finished((size_t)piece.firstRow / ROWS_PER_PIECE);
    });
}

}  // namespace

bool SampleCentredLayer(const LayerView& layer, const RenderSettings& settings, EmitterSampleList& samples)
{
    Listing listing = CentredListing(layer, settings, samples, nullptr, 0.0f, 0);
    CountRows(&listing, 1);
    WriteListings(&listing, 1, settings, {});
    return !samples.empty();
}

bool SampleEmitterLayers(const EmitterLayers& layers, const RenderSettings& settings, EmitterLists& lists,
                         const std::function<void()>& meanwhile)
{
    Listing listings[2] = {
        CentredListing(layers.a, settings, lists.a, &lists.weightsA, settings.variationA, settings.variationABy),
        CentredListing(layers.b, settings, lists.b, &lists.weightsB, settings.variationB, settings.variationBBy)};
    CountRows(listings, 2);
    if (listings[0].rowStart.empty()) {
        // A gives nothing: the effect's own layer stands in, where it lies, without centring.
        listings[0].layer = layers.input;
        listings[0].offX = listings[0].offY = 0.0f;
        CountRows(listings, 1);
    }
    WriteListings(listings, 2, settings, meanwhile);
    lists.hasA = !lists.a.empty();
    lists.hasB = !lists.b.empty();
    return lists.hasA || lists.hasB;
}

bool SampleEmitters(const RenderSettings& settings, PF_PixelFormat format, PF_InData* in_data,
                    PF_ParamDef* params[], EmitterLists& lists, const std::function<void()>& meanwhile)
{
    const LayerCheckout a(in_data, PARAM_SOURCE_LAYER);
    const LayerCheckout b(in_data, PARAM_TARGET_LAYER);
    // The effect's own layer arrives with the render call, already checked out.
    const PF_ParamDef* input = params != nullptr ? params[PARAM_INPUT] : nullptr;
    const EmitterLayers layers{a.View(format),
                               input ? ViewOfLayer(input->u.ld, format) : NoLayer(format),
                               b.View(format)};
    return SampleEmitterLayers(layers, settings, lists, meanwhile);
}
