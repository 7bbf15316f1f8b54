// Emitter sampling: every visible pixel yields one sample, in scan order.
#include "particles/EmitterSampling.h"
#include <cstring>
#include <new>
#include "params/ParamIndex.h"
#include "raster/PixelTraits.h"
#include "params/ParallelFor.h"
#include "params/Workers.h"

namespace {

// Pixels with alpha above this are visible: they emit.
constexpr float VISIBLE_ALPHA = 0.01f;

// Checks a checked-out layer back in however the sampling scope is left.
struct CheckinGuard {
    PF_InData* in_data;
    PF_ParamDef* param;
    ~CheckinGuard() { PF_CHECKIN_PARAM(in_data, param); }
};

bool HasPixels(const PF_LayerDef& layer) { return layer.data != nullptr && layer.width >= 1 && layer.height >= 1; }

template <typename Traits>
bool IsVisible(const typename Traits::Channel* pixel)
{
    return Traits::Read(pixel[0]) > VISIBLE_ALPHA;
}

// Two passes over the buffer, rows in parallel: the first counts each row's visible pixels,
// the second writes them at slots worked out from the counts of the rows above, so the list
// keeps scan order whatever the number of workers and no converted copy of the layer is kept.
template <typename Traits>
void AppendVisible(const PF_LayerDef& layer, float offX, float offY, float dsx, float dsy,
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

void AppendVisiblePixels(const PF_LayerDef& layer, PF_PixelFormat format, float offX, float offY,
                         const RenderSettings& settings, EmitterSampleList& samples)
{
    if (!HasPixels(layer)) return;
    const float dsx = UsableDownsample(settings.downsampleX);
    const float dsy = UsableDownsample(settings.downsampleY);
    DispatchPixelFormat(format, [&](auto traits) {
        AppendVisible<decltype(traits)>(layer, offX, offY, dsx, dsy, samples);
    });
}

bool SampleLayerParameter(PF_ParamIndex index, const RenderSettings& settings, PF_PixelFormat format,
                          PF_InData* in_data, EmitterSampleList& samples)
{
    samples.clear();
    PF_ParamDef param;
    std::memset(&param, 0, sizeof(param));
    if (PF_CHECKOUT_PARAM(in_data, index, in_data->current_time, in_data->time_step, in_data->time_scale, &param) !=
        PF_Err_NONE)
        return false;
    CheckinGuard checkin{in_data, &param};
    const PF_LayerDef& layer = param.u.ld;
    if (!HasPixels(layer)) return false;
    // Centred in the frame, whatever the layer's size.
    const float offX = ((float)settings.outputWidth - (float)layer.width) * 0.5f;
    const float offY = ((float)settings.outputHeight - (float)layer.height) * 0.5f;
    AppendVisiblePixels(layer, format, offX, offY, settings, samples);
    return !samples.empty();
}

bool SampleEmitters(const RenderSettings& settings, PF_PixelFormat format, PF_InData* in_data,
                    PF_ParamDef* params[], EmitterLists& lists)
{
    lists.hasA = SampleLayerParameter(PARAM_SOURCE_LAYER, settings, format, in_data, lists.a);
    if (!lists.hasA && params != nullptr && params[PARAM_INPUT] != nullptr) {
        // The effect's own layer arrives with the render call, already checked out, and is not centred.
        AppendVisiblePixels(params[PARAM_INPUT]->u.ld, format, 0.0f, 0.0f, settings, lists.a);
        lists.hasA = !lists.a.empty();
    }
    lists.hasB = SampleLayerParameter(PARAM_TARGET_LAYER, settings, format, in_data, lists.b);
    return lists.hasA || lists.hasB;
}
