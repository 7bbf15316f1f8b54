// Weights in list order, accumulated in single precision; the pick is a binary search.
#include "particles/WeightTable.h"
#include <algorithm>
#include <cmath>
#include "particles/Hash.h"
#include "render/RenderSettings.h"

namespace {

constexpr float MIN_WEIGHT = 0.0001f;  // keeps every sample reachable

}  // namespace

float ChannelValue(float red, float green, float blue, float alpha, int32_t selector)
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

WeightTable BuildWeightTable(const EmitterSampleList& samples, float variation, int32_t selector)
{
    WeightTable table{};
    const float m = std::min(std::fabs(variation), 1.0f);
    const int64_t count = (int64_t)samples.size();
    table.runningSums.resize((size_t)count);
    float* sums = table.runningSums.data();
    // The weights are independent; only their running sum must go in list order.
#pragma omp parallel for schedule(static)
    for (int64_t i = 0; i < count; ++i) {
        const EmitterSample& sample = samples[(size_t)i];
        float weight = sample.alpha;
        if (m > 0.001f) {
            float c = ChannelValue(sample.red, sample.green, sample.blue, sample.alpha, selector);
            if (variation < 0.0f) c = 1.0f - c;
            weight = sample.alpha * (c * m + (1.0f - m));
        }
        sums[i] = std::max(weight, MIN_WEIGHT);
    }
    float sum = 0.0f;
    for (int64_t i = 0; i < count; ++i) {
        sum += sums[i];
        sums[i] = sum;
    }
    table.total = sum;
    return table;
}

uint32_t PickWeighted(const WeightTable& table, uint32_t sampleCount, uint32_t hash)
{
    const auto& sums = table.runningSums;
    if (sums.empty()) return sampleCount > 0 ? hash % sampleCount : 0;
    const float u = UnitValue(hash) * table.total;
    uint32_t lo = 0, hi = (uint32_t)sums.size() - 1;
    while (lo < hi) {
        const uint32_t mid = (lo + hi) / 2;
        if (u <= sums[mid])
            hi = mid;
        else
            lo = mid + 1;
    }
    return lo;
}
