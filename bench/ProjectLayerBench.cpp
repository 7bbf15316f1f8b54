// Cost of handing a full-HD layer to the effect at checkout: a solid filled in each depth, and a
// decoded image copied at half size (at full size the image itself is handed over).
#include <benchmark/benchmark.h>
#include "app/project/LayerBuffer.h"

using namespace hostapp;

namespace {

const PF_PixelFormat FORMATS[] = {PF_PixelFormat_ARGB32, PF_PixelFormat_ARGB64, PF_PixelFormat_ARGB128};

void BM_FillSolidBuffer(benchmark::State& state)
{
    const PF_PixelFormat format = FORMATS[state.range(0)];
    const float rgba[4] = {1.0f, 0.5f, 0.25f, 1.0f};
    LayerBuffer buffer;
    for (auto _ : state) {
        FillSolidBuffer(buffer, 1920, 1080, rgba, format, Downsample{});
        benchmark::DoNotOptimize(buffer.world.data);
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)buffer.storage.size() * 4);
}

void BM_DownsampleLayerBuffer(benchmark::State& state)
{
    const PF_PixelFormat format = FORMATS[state.range(0)];
    LayerBuffer full;
    AllocateLayerBuffer(full, 1920, 1080, format);
    LayerBuffer buffer;
    for (auto _ : state) {
        DownsampleLayerBuffer(buffer, full, format, Downsample{2, 2});
        benchmark::DoNotOptimize(buffer.world.data);
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)buffer.storage.size() * 4);
}

}  // namespace

BENCHMARK(BM_FillSolidBuffer)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DownsampleLayerBuffer)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
