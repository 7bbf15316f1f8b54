// Frames of the "Custom Layer" held for one render call, shared by every record that shows them.
#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <vector>
#include "AE_Effect.h"
#include "params/RenderSettings.h"
#include "raster/DrawParticle.h"
#include "raster/LayerFrameTime.h"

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

// Fetches the frame of the "Custom Layer" at a time (in time-scale units) into *frame; false
// when there is none. What it hands over stays valid as long as the cache holds it.
typedef std::function<bool(int32_t time, PF_LayerDef* frame)> LayerFrameFetch;

// Sets every record's spriteIndex, in list order: the frame its time shows, fetched once per
// distinct time into the cache, until the cache holds LAYER_FRAME_LIMIT frames; after that the
// nearest later held frame, else the latest. -1 for a record that shows no frame.
void ChooseLayerFrames(std::vector<DrawParticle>& drawables, const RenderSettings& settings, const LayerClock& clock,
                       const LayerFrameFetch& fetch, LayerFrameCache* cache);

// ChooseLayerFrames over the host's frames: the clock of the render call and the layer's length,
// and each frame checked out of "Custom Layer" into the cache.
void SelectLayerFrames(std::vector<DrawParticle>& drawables, const RenderSettings& settings, PF_InData* in_data,
                       LayerFrameCache* cache);

// Checks every held frame in, in checkout order, and empties the cache.
void ReleaseLayerFrames(LayerFrameCache& cache);
