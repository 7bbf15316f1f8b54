// Cost of handing a full-HD layer to the effect: conversion into each depth, and at half size.
#include <benchmark/benchmark.h>
#include "app/project/LayerBuffer.h"

using namespace hostapp;

namespace {

SourceImage FullHdImage()
{
    SourceImage image;
    image.width = 1920;
    image.height = 1080;
    image.white = 65535.0f;
    image.pixels.resize((size_t)image.width * (size_t)image.height * 4);
    for (size_t i = 0; i < image.pixels.size(); ++i) image.pixels[i] = (float)(i * 7919 % 65536);
    return image;
}

void BM_FillLayerBuffer(benchmark::State& state)
{
    static const SourceImage image = FullHdImage();
    const PF_PixelFormat formats[] = {PF_PixelFormat_ARGB32, PF_PixelFormat_ARGB64, PF_PixelFormat_ARGB128};
    const PF_PixelFormat format = formats[state.range(0)];
    const int n = (int)state.range(1);
    LayerBuffer buffer;
    for (auto _ : state) {
        FillLayerBuffer(buffer, image, format, Downsample{n, n});
        benchmark::DoNotOptimize(buffer.world.data);
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)buffer.storage.size() * 4);
}

}  // namespace

BENCHMARK(BM_FillLayerBuffer)->ArgsProduct({{0, 1, 2}, {1, 2}})->Unit(benchmark::kMillisecond);
