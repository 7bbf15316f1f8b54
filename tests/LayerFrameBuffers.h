// Small pixel buffers for the plane and sprite tests, with rows padded past their last pixel.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>
#include "raster/PixelTraits.h"

struct TestBuffer {
    std::vector<uint8_t> bytes;
    PF_LayerDef world{};
};

constexpr int32_t TEST_ROW_PADDING = 24;

template <typename Traits>
std::unique_ptr<TestBuffer> MakeTestBuffer(int32_t width, int32_t height)
{
    auto b = std::make_unique<TestBuffer>();
    b->world.width = width;
    b->world.height = height;
    b->world.rowbytes = width * 4 * (int32_t)sizeof(typename Traits::Channel) + TEST_ROW_PADDING;
    b->bytes.assign((size_t)b->world.rowbytes * height, 0);
    b->world.data = b->bytes.data();
    return b;
}

template <typename Traits>
void SetPixel(TestBuffer& b, int32_t x, int32_t y, const PixelValue& v)
{
    WritePixel<Traits>(PixelAddress<Traits>(b.world, x, y), v);
}

template <typename Traits>
PixelValue GetPixel(const TestBuffer& b, int32_t x, int32_t y)
{
    return ReadPixel<Traits>(PixelAddress<Traits>(b.world, x, y));
}

template <typename Traits>
void FillBuffer(TestBuffer& b, const PixelValue& v)
{
    for (int32_t y = 0; y < b.world.height; ++y)
        for (int32_t x = 0; x < b.world.width; ++x) SetPixel<Traits>(b, x, y, v);
}
