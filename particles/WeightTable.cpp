// Weights in list order, accumulated in single precision; the pick is a binary search.
#include "particles/WeightTable.h"
#include <algorithm>
#include <cmath>
#include <vector>
#include "params/RenderSettings.h"
#include "particles/Hash.h"
#include "params/ParallelFor.h"
#include "params/Workers.h"

namespace {

constexpr float MIN_WEIGHT = 0.0001f;  // keeps every sample reachable
constexpr size_t WEIGHTS_PER_PIECE = 8192;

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

namespace {

float SampleWeight(const EmitterSample& sample, float variation, int32_t selector)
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

// Turns the weights into running sums in list order, and notes the total and each block's last sum.
void Accumulate(WeightTable& table)
{
    float* sums = table.runningSums.data();
    const size_t count = table.runningSums.size();
    float sum = 0.0f;
    for (size_t i = 0; i < count; ++i) {
        sum += sums[i];
        sums[i] = sum;
    }
    table.total = sum;
    for (size_t j = 0; j < table.blockLast.size(); ++j)
        table.blockLast[j] = sums[std::min((j + 1) * PICK_BLOCK, count) - 1];
}

}  // namespace

void BuildWeightTables(const WeightSource* sources, WeightTable* tables, int32_t n,
                       const std::function<void()>& meanwhile)
{
    for (int32_t k = 0; k < n; ++k) {
        const size_t count = sources[k].samples->size();
        tables[k] = WeightTable{};
        tables[k].runningSums.resize(count);
        tables[k].blockLast.resize((count + PICK_BLOCK - 1) / PICK_BLOCK);
    }
    // The weights of all lists are shared out in pieces; then each running sum, which must go in
    // its own list order, runs on a worker of its own alongside the others and alongside the
    // caller's other serial work.
    std::vector<int64_t> firstPiece((size_t)n + 1, 0);
    int64_t samples = 0;
    for (int32_t k = 0; k < n; ++k) {
        const int64_t count = (int64_t)sources[k].samples->size();
        samples += count;
        firstPiece[(size_t)k + 1] = firstPiece[(size_t)k] + (count + WEIGHTS_PER_PIECE - 1) / WEIGHTS_PER_PIECE;
    }
    const int workers = WorkersFor(samples, GRAIN_PIXELS);
    ParallelFor(firstPiece[(size_t)n], workers, 1, [&](int64_t piece) {
        int32_t k = 0;
        while (piece >= firstPiece[(size_t)k + 1]) ++k;
        const WeightSource source = sources[k];
        const EmitterSample* list = source.samples->data();
        float* sums = tables[k].runningSums.data();
        const size_t first = (size_t)(piece - firstPiece[(size_t)k]) * WEIGHTS_PER_PIECE;
        const size_t end = std::min(first + WEIGHTS_PER_PIECE, source.samples->size());
        for (size_t i = first; i < end; ++i) sums[i] = SampleWeight(list[i], source.variation, source.selector);
    });
    ParallelFor(meanwhile ? n + 1 : n, workers, 1, [&](int64_t k) {
        if (k < n)
            Accumulate(tables[k]);
        else
            meanwhile();
    });
}

WeightTable BuildWeightTable(const EmitterSampleList& samples, float variation, int32_t selector)
{
    WeightTable table{};
    const WeightSource source{&samples, variation, selector};
    BuildWeightTables(&source, &table, 1);
    return table;
}

namespace {

// The first index in [lo, hi] whose value is not below u, or hi when none is. The range halves
// without a branch on the data, so a pick costs no mispredicted jumps.
uint32_t FirstNotBelow(const float* values, uint32_t lo, uint32_t hi, float u)
{
    uint32_t base = lo, n = hi - lo + 1;
    while (n > 1) {
        const uint32_t half = n / 2;
        base += u <= values[base + half - 1] ? 0 : half;
        n -= half;
    }
    return base;
}

}  // namespace

// The running sums never decrease, so the first block whose last sum reaches u holds the answer
// and every sum before that block is below u: the two searches find what one search of the whole
// list finds. A NaN total makes u NaN, and both then end on the last entry.
uint32_t PickWeighted(const WeightTable& table, uint32_t sampleCount, uint32_t hash)
{
    const auto& sums = table.runningSums;
    if (sums.empty()) return sampleCount > 0 ? hash % sampleCount : 0;
    const float u = UnitValue(hash) * table.total;
    const uint32_t count = (uint32_t)sums.size();
    const uint32_t block = FirstNotBelow(table.blockLast.data(), 0, (uint32_t)table.blockLast.size() - 1, u);
    const uint32_t first = block * PICK_BLOCK;
    return FirstNotBelow(sums.data(), first, std::min(first + PICK_BLOCK, count) - 1, u);
}
