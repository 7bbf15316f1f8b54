// Emitter sampling: every visible pixel yields one sample, in scan order.
#include "particles/EmitterSampling.h"
#include <new>
#include "params/ParamIndex.h"
#include "params/ParallelFor.h"
#include "params/Workers.h"
#include "particles/LayerCheckout.h"
#include "raster/PixelTraits.h"

namespace {

// Pixels with alpha above this are visible: they emit.
constexpr float VISIBLE_ALPHA = 0.01f;

template <typename Traits>
bool IsVisible(const typename Traits::Channel* pixel)
{
    return Traits::Read(pixel[0]) > VISIBLE_ALPHA;
}

// Two passes over the buffer, rows in parallel: the first counts each row's visible pixels,
// the second writes them at slots worked out from the counts of the rows above, so the list
// keeps scan order whatever the number of workers and no converted copy of the layer is kept.
template <typename Traits>
void AppendVisible(const LayerView& layer, float offX, float offY, float dsx, float dsy,
                   EmitterSampleList& samples)
{
    const int32_t width = layer.width, height = layer.height;
    // A layer with more pixels than a list can hold could not be sampled even if all were visible.
    if ((size_t)width * (size_t)height > samples.max_size() - samples.size()) throw std::bad_alloc();
    std::vector<size_t> rowStart((size_t)height + 1);
    const int workers = WorkersFor((int64_t)width * height, GRAIN_PIXELS);
    ParallelFor(height, workers, ROWS_PER_PIECE, [&](int64_t row) {
        size_t visible = 0;
        for (int32_t column = 0; column < width; ++column)
            visible += IsVisible<Traits>(PixelAddress<Traits>(layer, column, (int32_t)row));
        rowStart[(size_t)row + 1] = visible;
    });
    rowStart[0] = samples.size();
    for (int32_t row = 0; row < height; ++row) rowStart[(size_t)row + 1] += rowStart[(size_t)row];
    samples.resize(rowStart[(size_t)height]);
    EmitterSample* out = samples.data();
    ParallelFor(height, workers, ROWS_PER_PIECE, [&](int64_t row) {
        EmitterSample* next = out + rowStart[(size_t)row];
        for (int32_t column = 0; column < width; ++column) {
            const typename Traits::Channel* pixel = PixelAddress<Traits>(layer, column, (int32_t)row);
            if (!IsVisible<Traits>(pixel)) continue;
            const PixelValue v = ReadPixel<Traits>(pixel);
            *next++ = EmitterSample{((float)column + offX) / dsx, ((float)row + offY) / dsy, v.r, v.g, v.b, v.a};
        }
    });
}

}  // namespace

void AppendVisiblePixels(const LayerView& layer, float offX, float offY, const RenderSettings& settings,
                         EmitterSampleList& samples)
{
    if (!HasPixels(layer)) return;
    const float dsx = UsableDownsample(settings.downsampleX);
    const float dsy = UsableDownsample(settings.downsampleY);
    DispatchPixelFormat(layer.format, [&](auto traits) {
        AppendVisible<decltype(traits)>(layer, offX, offY, dsx, dsy, samples);
    });
}

bool SampleCentredLayer(const LayerView& layer, const RenderSettings& settings, EmitterSampleList& samples)
{
    samples.clear();
    if (!HasPixels(layer)) return false;
    const float offX = ((float)settings.outputWidth - (float)layer.width) * 0.5f;
    const float offY = ((float)settings.outputHeight - (float)layer.height) * 0.5f;
    AppendVisiblePixels(layer, offX, offY, settings, samples);
    return !samples.empty();
}

bool SampleEmitterLayers(const EmitterLayers& layers, const RenderSettings& settings, EmitterLists& lists)
{
    lists.hasA = SampleCentredLayer(layers.a, settings, lists.a);
    if (!lists.hasA) {
        AppendVisiblePixels(layers.input, 0.0f, 0.0f, settings, lists.a);
        lists.hasA = !lists.a.empty();
    }
    lists.hasB = SampleCentredLayer(layers.b, settings, lists.b);
    return lists.hasA || lists.hasB;
}

bool SampleEmitters(const RenderSettings& settings, PF_PixelFormat format, PF_InData* in_data,
                    PF_ParamDef* params[], EmitterLists& lists)
{
    const LayerCheckout a(in_data, PARAM_SOURCE_LAYER);
    const LayerCheckout b(in_data, PARAM_TARGET_LAYER);
    // The effect's own layer arrives with the render call, already checked out.
    const PF_ParamDef* input = params != nullptr ? params[PARAM_INPUT] : nullptr;
    const EmitterLayers layers{a.View(format),
                               input ? ViewOfLayer(input->u.ld, format) : NoLayer(format),
                               b.View(format)};
    return SampleEmitterLayers(layers, settings, lists);
}
