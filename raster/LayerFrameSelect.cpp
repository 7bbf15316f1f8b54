// Fetching the frames of the "Custom Layer" for one render call, and handing them back.
#include <iterator>
#include "params/ParamIndex.h"
#include "raster/LayerFrameCache.h"
#include "raster/LayerFrameDuration.h"
#include "raster/LayerFrameTime.h"

namespace {

// A new frame for time t, or -1 when the host has none (refused, or no layer chosen).
int32_t CheckOutFrame(LayerFrameCache& cache, int32_t t)
{
    PF_InData* in_data = cache.in_data;
    PF_ParamDef param{};
    if (PF_CHECKOUT_PARAM(in_data, PARAM_CUSTOM_LAYER, t, in_data->time_step, in_data->time_scale, &param) !=
        PF_Err_NONE)
        return -1;
    if (!param.u.ld.data) {
        PF_CHECKIN_PARAM(in_data, &param);
        return -1;
    }
    cache.checkouts.push_back(param);
    const int32_t index = (int32_t)cache.frames.size();
    cache.frames.push_back(param.u.ld);
    cache.frameByTime.emplace(t, index);
    return index;
}

// With the cache full: the held frame nearest at or after t, else the latest one.
int32_t NearestLaterFrame(const LayerFrameCache& cache, int32_t t)
{
    if (cache.frameByTime.empty()) return -1;
    auto it = cache.frameByTime.lower_bound(t);
    if (it == cache.frameByTime.end()) it = std::prev(it);
    return it->second;
}

int32_t FrameForTime(LayerFrameCache& cache, int32_t t)
{
    const auto held = cache.frameByTime.find(t);
    if (held != cache.frameByTime.end()) return held->second;
    if ((int32_t)cache.frames.size() < LAYER_FRAME_LIMIT) return CheckOutFrame(cache, t);
    return NearestLaterFrame(cache, t);
}

}  // namespace

LayerFrameCache::~LayerFrameCache() { ReleaseLayerFrames(*this); }

void SelectLayerFrames(std::vector<DrawParticle>& drawables, const RenderSettings& settings, PF_InData* in_data,
                       LayerFrameCache* cache)
{
    cache->in_data = in_data;
    const LayerClock clock{in_data->current_time, in_data->time_step, in_data->time_scale, settings.timeSeconds,
                           CustomLayerDuration(in_data)};
    for (DrawParticle& d : drawables) {
        int32_t t = 0;
        d.spriteIndex = LayerFrameTime(settings.timeType, d.birthTime, d.frameRandom, clock, &t)
                            ? FrameForTime(*cache, t)
                            : -1;
    }
}

void ReleaseLayerFrames(LayerFrameCache& cache)
{
    for (PF_ParamDef& param : cache.checkouts) PF_CHECKIN_PARAM(cache.in_data, &param);
    cache.checkouts.clear();
    cache.frames.clear();
    cache.frameByTime.clear();
}
