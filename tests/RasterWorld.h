// An output buffer for the rasterizer tests: rows wider than the pixels, the padding
// filled with a sentinel byte so that writes past a row show.
#pragma once
#include <cstdint>
#include <cstring>
#include <vector>
#include "AE_Effect.h"
#include "raster/PixelTraits.h"

constexpr unsigned char WORLD_SENTINEL = 0xA5;
constexpr int32_t WORLD_PADDING = 24;  // bytes past each row's last pixel

template <typename Traits>
struct RasterWorld {
    std::vector<unsigned char> bytes;
    PF_LayerDef world{};

    RasterWorld(int32_t width, int32_t height)
    {
        world.width = width;
        world.height = height;
        world.rowbytes = width * 4 * (int32_t)sizeof(typename Traits::Channel) + WORLD_PADDING;
        bytes.assign((size_t)world.rowbytes * height, WORLD_SENTINEL);
        world.data = bytes.data();
    }
    LayerView View() const { return ViewOfLayer(world, Traits::FORMAT); }
    PixelValue At(int32_t x, int32_t y) const { return ReadPixel<Traits>(PixelAddress<Traits>(world, x, y)); }
    void Set(int32_t x, int32_t y, PixelValue v) { WritePixel<Traits>(PixelAddress<Traits>(world, x, y), v); }
    void Fill(PixelValue v)
    {
        for (int32_t y = 0; y < world.height; ++y)
            for (int32_t x = 0; x < world.width; ++x) Set(x, y, v);
    }
    bool PaddingIntact() const
    {
        const size_t pixelBytes = (size_t)world.rowbytes - WORLD_PADDING;
        for (int32_t y = 0; y < world.height; ++y)
            for (size_t i = pixelBytes; i < (size_t)world.rowbytes; ++i)
                if (bytes[(size_t)y * world.rowbytes + i] != WORLD_SENTINEL) return false;
        return true;
    }
};
