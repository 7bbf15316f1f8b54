// Frames of the "Custom Layer" held for one render call, shared by every record that shows them.
#pragma once
#include <cstdint>
#include <deque>
#include <map>
#include <vector>
#include "AE_Effect.h"
#include "params/RenderSettings.h"
#include "raster/DrawParticle.h"

// The host keeps at most this many checked-out frames alive for one render.
constexpr int32_t LAYER_FRAME_LIMIT = 200;

// The buffers the host returned, indexed by DrawParticle::spriteIndex.
typedef std::vector<PF_LayerDef> LayerFrames;

struct LayerFrameCache {
    std::map<int32_t, int32_t> frameByTime;  // frame time in time-scale units -> index into frames
    LayerFrames frames;
    std::deque<PF_ParamDef> checkouts;  // in checkout order; a deque keeps each record in place
    PF_InData* in_data = nullptr;

    LayerFrameCache() = default;
    LayerFrameCache(const LayerFrameCache&) = delete;
    LayerFrameCache& operator=(const LayerFrameCache&) = delete;
    // Hands back whatever is still held, so an exception between selection and release
    // leaves no checkout behind.
    ~LayerFrameCache();
};

// Sets every record's spriteIndex and checks out each distinct frame time once, in list order.
void SelectLayerFrames(std::vector<DrawParticle>& drawables, const RenderSettings& settings, PF_InData* in_data,
                       LayerFrameCache* cache);

// Checks every held frame in, in checkout order, and empties the cache.
void ReleaseLayerFrames(LayerFrameCache& cache);
