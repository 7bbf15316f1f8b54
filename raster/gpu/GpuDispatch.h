// One run of the kernel over the output: buffers made for the frame, the dispatch, and the
// read-back of width x height float4 pixels (alpha, red, green, blue).
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>
#include "raster/gpu/GpuRecords.h"

// Where a dispatch spends its time, for the benchmarks.
struct GpuDispatchTimes {
    double uploadMs = 0;    // the frame's buffers made, their data copied to the card
    double dispatchMs = 0;  // the kernel run and its result copied into the read-back buffer
    double readBackMs = 0;  // the result copied out to the destination
};

// Writes the pixels row by row into destination, rows destinationRowBytes apart. tileOffsets
// (tilesX x tilesY + 1 entries) and tileIndices (indexCount entries) may be null. Initialises
// the card when it is not ready; true exactly when the read-back succeeded.
bool GpuDispatch(void* destination, size_t destinationRowBytes, const RenderParamsCB& constants,
                 const std::vector<Particle>& particles, const int32_t* tileOffsets, const int32_t* tileIndices,
                 size_t indexCount, GpuDispatchTimes* times = nullptr);
