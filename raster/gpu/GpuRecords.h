// The constants the kernel reads from register b0, laid out as MorvixKernel.hlsl declares them.
#pragma once
#include <cstddef>
#include <cstdint>
#include "raster/DrawParticle.h"

constexpr int32_t GPU_TILE_SIZE = 32;   // pixels on a side of a tile with its own particle list
constexpr int32_t GPU_GROUP_SIZE = 16;  // threads on a side of a thread group

struct RenderParamsCB {
    int32_t g_width, g_height;
    int32_t g_numParticles;
    int32_t g_partShape;
    int32_t g_blendMode;
    int32_t g_roundCap;
    int32_t g_tilesX, g_tilesY;
    int32_t g_tileSize;
    int32_t g_useTiles;
    int32_t padding[2];  // constant buffers come in whole 16-byte registers
};
static_assert(sizeof(RenderParamsCB) == 48);
static_assert(offsetof(RenderParamsCB, g_partShape) == 12 && offsetof(RenderParamsCB, g_useTiles) == 36);
