// How often each emitter sample is chosen, and the weighted pick of a sample by a hash.
#pragma once
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>
#include "params/RenderSettings.h"
#include "particles/EmitterSample.h"
#include "particles/UninitialisedAllocator.h"

typedef std::vector<float, UninitialisedAllocator<float>> FloatList;

struct WeightTable {
    FloatList runningSums;  // non-decreasing, one per sample
    float total;                     // the last running sum
    // Indexes over the sums: levels[0] holds the last sum of each run of PICK_RUN sums, each
    // further level the last entry of each run of PICK_RUN entries of the level below, up to a
    // level of at most PICK_RUN entries. A pick searches one run of each level from the top, so
    // it reads one cache line of each long list.
    std::vector<FloatList> levels;
};

constexpr uint32_t PICK_RUN = 16;  // floats in a cache line
constexpr float MIN_WEIGHT = 0.0001f;  // keeps every sample reachable

// One channel of a colour; selector as the "Stagger By" choices (ChannelCode).
inline float ChannelValue(float red, float green, float blue, float alpha, int32_t selector)
{
    switch (selector) {
    case CHANNEL_SATURATION: {
        const float maxValue = std::max({red, green, blue});
        const float minValue = std::min({red, green, blue});
        return maxValue > 0.001f ? (maxValue - minValue) / maxValue : 0.0f;
    }
    case CHANNEL_RED: return red;
    case CHANNEL_GREEN: return green;
    case CHANNEL_BLUE: return blue;
    case CHANNEL_ALPHA: return alpha;
    default: return 0.299f * red + 0.587f * green + 0.114f * blue;
    }
}

// How often a sample is chosen relative to the others, before the running sum. Inlined into the
// loops over millions of samples that call it.
[[gnu::always_inline]] inline float SampleWeight(const EmitterSample& sample, float variation, int32_t selector)
{
    const float m = std::min(std::fabs(variation), 1.0f);
    float weight = sample.alpha;
    if (m > 0.001f) {
        float c = ChannelValue(sample.red, sample.green, sample.blue, sample.alpha, selector);
        if (variation < 0.0f) c = 1.0f - c;
        weight = sample.alpha * (c * m + (1.0f - m));
    }
    return std::max(weight, MIN_WEIGHT);
}

// variation from -1 to 1: above 0 favours high channel values, below 0 low ones.
WeightTable BuildWeightTable(const EmitterSampleList& samples, float variation, int32_t selector);

// One list to weigh and how: variation and selector as for BuildWeightTable.
struct WeightSource {
    const EmitterSampleList* samples;
    float variation;
    int32_t selector;
};

// Builds tables[k] from sources[k] for n lists at once, each as BuildWeightTable would. meanwhile, when
// given, runs once on a worker of its own while the running sums are formed; it must not throw.
void BuildWeightTables(const WeightSource* sources, WeightTable* tables, int32_t n,
                       const std::function<void()>& meanwhile = {});

// Room for the weights of count samples, not yet filled.
void SizeWeightTable(WeightTable& table, size_t count);

// Forms a table's running sums piece by piece, in list order, while later pieces' weights are
// still being written: the worker that finishes the piece the sum has reached carries the sum on
// over every finished piece that follows, so the serial sum runs beside the parallel work and no
// worker ever waits for another. The sums are those of one pass over the whole list.
class RunningSumChain {
public:
    // Piece k holds the weights at [pieceStart[k], pieceStart[k + 1]) of a table sized for them.
    RunningSumChain(WeightTable& table, std::vector<size_t> pieceStart);
    // Called once for each piece, after its weights are written.
    void Finished(size_t piece);

private:
    WeightTable& table_;
    const std::vector<size_t> pieceStart_;
    std::unique_ptr<std::atomic<bool>[]> finished_;
    std::atomic<bool> busy_{false};  // a worker is carrying the sum on
    size_t next_ = 0;                // the first piece not yet summed; read and written only while busy
    float sum_ = 0.0f;
};

// The first sample whose running sum is not below the hash's unit value times the total.
uint32_t PickWeighted(const WeightTable& table, uint32_t sampleCount, uint32_t hash);

// PickWeighted in steps, for a table with entries, so that a caller making many picks can fetch
// what the next step reads for all of them before taking it. Level 0 is the sums, level k is
// levels[k - 1]; the pick starts with run 0 of the top level, and the place found in each level
// is the run to search in the level below; the place found in level 0 is the sample's index.
float PickValue(const WeightTable& table, uint32_t hash);
int32_t TopLevel(const WeightTable& table);
uint32_t PickInRun(const WeightTable& table, int32_t level, uint32_t run, float u);
void PrefetchRun(const WeightTable& table, int32_t level, uint32_t run);
