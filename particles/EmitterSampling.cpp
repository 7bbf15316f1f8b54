// Emitter sampling: every visible pixel yields one sample, in scan order.
#include "particles/EmitterSampling.h"
#include <cstring>
#include "params/ParamIndex.h"

namespace {

// Checks a checked-out layer back in however the sampling scope is left.
struct CheckinGuard {
    PF_InData* in_data;
    PF_ParamDef* param;
    ~CheckinGuard() { PF_CHECKIN_PARAM(in_data, param); }
};

}  // namespace

void AppendVisibleCells(const LayerGrid& grid, float offX, float offY, const RenderSettings& settings,
                        EmitterSampleList& samples)
{
    const float dsx = UsableDownsample(settings.downsampleX);
    const float dsy = UsableDownsample(settings.downsampleY);
    const int32_t height = grid.height, width = grid.width;
    // Each row's samples go to a slot worked out from the visible counts of the rows above,
    // so the list keeps scan order whatever the number of workers.
    std::vector<size_t> rowStart((size_t)height + 1, samples.size());
    for (int32_t row = 0; row < height; ++row)
        rowStart[(size_t)row + 1] = rowStart[(size_t)row] + (size_t)grid.visibleInRow[(size_t)row];
    samples.resize(rowStart[(size_t)height]);
    EmitterSample* out = samples.data();
#pragma omp parallel for schedule(static)
    for (int32_t row = 0; row < height; ++row) {
        const PixelValue* cells = grid.cells.get() + (intptr_t)row * width;
        EmitterSample* next = out + rowStart[(size_t)row];
        for (int32_t column = 0; column < width; ++column) {
            const PixelValue& cell = cells[column];
            if (!(cell.a > VISIBLE_ALPHA)) continue;
            *next++ = EmitterSample{((float)column + offX) / dsx, ((float)row + offY) / dsy, cell.r, cell.g, cell.b,
                                    cell.a};
        }
    }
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
    const LayerGrid grid = MakeLayerGrid(&param.u.ld, format);
    if (grid.width < 1 || grid.height < 1) return false;
    // Centred in the frame, whatever the layer's size.
    const float offX = ((float)settings.outputWidth - (float)grid.width) * 0.5f;
    const float offY = ((float)settings.outputHeight - (float)grid.height) * 0.5f;
    AppendVisibleCells(grid, offX, offY, settings, samples);
    return !samples.empty();
}

bool SampleEmitters(const RenderSettings& settings, PF_PixelFormat format, PF_InData* in_data,
                    PF_ParamDef* params[], EmitterLists& lists)
{
    lists.hasA = SampleLayerParameter(PARAM_SOURCE_LAYER, settings, format, in_data, lists.a);
    if (!lists.hasA && params != nullptr && params[PARAM_INPUT] != nullptr) {
        // The effect's own layer arrives with the render call, already checked out, and is not centred.
        const LayerGrid grid = MakeLayerGrid(&params[PARAM_INPUT]->u.ld, format);
        AppendVisibleCells(grid, 0.0f, 0.0f, settings, lists.a);
        lists.hasA = !lists.a.empty();
    }
    lists.hasB = SampleLayerParameter(PARAM_TARGET_LAYER, settings, format, in_data, lists.b);
    return lists.hasA || lists.hasB;
}
