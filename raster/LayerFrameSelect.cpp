// Fetching the frames of the "Custom Layer" for one render call, and handing them back.
#include <iterator>
#include "params/ParamIndex.h"
#include "raster/LayerFrameCache.h"
#include "raster/LayerFrameDuration.h"

namespace {

// A new frame for time t, or -1 when there is none.
int32_t FetchFrame(LayerFrameCache& cache, const LayerFrameFetch& fetch, int32_t t)
{
    PF_LayerDef frame{};
    if (!fetch(t, &frame)) return -1;
    const int32_t index = (int32_t)cache.frames.size();
    cache.frames.push_back(frame);
    cache.frameByTime.emplace(t, index);
    return index;
}

// The host's frame at time t, held checked out until the cache is released; none when the host
// refuses or no layer is chosen.
bool CheckOutFrame(LayerFrameCache& cache, int32_t t, PF_LayerDef* frame)
{
    PF_InData* in_data = cache.in_data;
    PF_ParamDef param{};
    if (PF_CHECKOUT_PARAM(in_data, PARAM_CUSTOM_LAYER, t, in_data->time_step, in_data->time_scale, &param) !=
        PF_Err_NONE)
        return false;
    if (!param.u.ld.data) {
        PF_CHECKIN_PARAM(in_data, &param);
        return false;
    }
    cache.checkouts.push_back(param);
    *frame = param.u.ld;
    return true;
}

// With the cache full: the held frame nearest at or after t, else the latest one.
int32_t NearestLaterFrame(const LayerFrameCache& cache, int32_t t)
{
    if (cache.frameByTime.empty()) return -1;
    auto it = cache.frameByTime.lower_bound(t);
    if (it == cache.frameByTime.end()) it = std::prev(it);
    return it->second;
}

int32_t FrameForTime(LayerFrameCache& cache, const LayerFrameFetch& fetch, int32_t t)
{
    const auto held = cache.frameByTime.find(t);
    if (held != cache.frameByTime.end()) return held->second;
    if ((int32_t)cache.frames.size() < LAYER_FRAME_LIMIT) return FetchFrame(cache, fetch, t);
    return NearestLaterFrame(cache, t);
}

}  // namespace

LayerFrameCache::~LayerFrameCache() { ReleaseLayerFrames(*this); }

void ChooseLayerFrames(std::vector<DrawParticle>& drawables, const RenderSettings& settings, const LayerClock& clock,
                       const LayerFrameFetch& fetch, LayerFrameCache* cache)
{
    for (DrawParticle& d : drawables) {
        int32_t t = 0;
        d.spriteIndex = LayerFrameTime(settings.timeType, d.birthTime, d.frameRandom, clock, &t)
                            ? FrameForTime(*cache, fetch, t)
                            : -1;
    }
}

void SelectLayerFrames(std::vector<DrawParticle>& drawables, const RenderSettings& settings, PF_InData* in_data,
                       LayerFrameCache* cache)
{
    cache->in_data = in_data;
    const LayerClock clock{in_data->current_time, in_data->time_step, in_data->time_scale, settings.timeSeconds,
                           CustomLayerDuration(in_data)};
    ChooseLayerFrames(drawables, settings, clock,
                      [cache](int32_t t, PF_LayerDef* frame) { return CheckOutFrame(*cache, t, frame); }, cache);
}

void ReleaseLayerFrames(LayerFrameCache& cache)
{
    for (PF_ParamDef& param : cache.checkouts) PF_CHECKIN_PARAM(cache.in_data, &param);
    cache.checkouts.clear();
    cache.frames.clear();
    cache.frameByTime.clear();
}
