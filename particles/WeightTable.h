// How often each emitter sample is chosen, and the weighted pick of a sample by a hash.
#pragma once
#include <cstdint>
#include <functional>
#include <vector>
#include "particles/EmitterSample.h"
#include "particles/UninitialisedAllocator.h"

struct WeightTable {
    std::vector<float, UninitialisedAllocator<float>> runningSums;  // non-decreasing, one per sample
    float total;                     // the last running sum
    // The last running sum of each block of PICK_BLOCK samples: a small index searched first,
    // so that a pick touches only one block of the long list.
    std::vector<float> blockLast;
};

constexpr uint32_t PICK_BLOCK = 64;

// One channel of a colour; selector as the "Stagger By" choices (ChannelCode).
float ChannelValue(float red, float green, float blue, float alpha, int32_t selector);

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

// The first sample whose running sum is not below the hash's unit value times the total.
uint32_t PickWeighted(const WeightTable& table, uint32_t sampleCount, uint32_t hash);
