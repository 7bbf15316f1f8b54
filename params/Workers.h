// How many workers a parallel loop asks for: one for every `grain` items, at least one and at
// most the thread count the calling thread was given (the parallel runtime's count for it, which
// the host sets). Waking a worker costs about as much as a few thousand simple operations, so
// small work stays on fewer threads. The loops run through ParallelFor, whose caller works too
// and never waits for a worker that has not started; the split never changes what a loop
// writes, so neither do the pixels.
#pragma once
#include <algorithm>
#include <cstdint>
#include <omp.h>

// Divides every grain. Tests raise it so that their small scenes are split among workers the
// way large frames are; it stays 1 otherwise.
inline int64_t g_grainDivisor = 1;

inline int WorkersFor(int64_t items, int64_t grain)
{
    const int64_t wanted = std::max<int64_t>(1, items / std::max<int64_t>(1, grain / g_grainDivisor));
    return (int)std::min<int64_t>(wanted, omp_get_max_threads());
}

// Items of each kind of work that pay for one worker.
constexpr int64_t GRAIN_PIXELS = 32768;         // a light pass over pixels: reading, converting
constexpr int64_t GRAIN_DRAWN_PIXELS = 16384;   // output pixels drawn into
constexpr int64_t GRAIN_PARTICLES = 4096;       // a light pass over particles: boxes, tile lists
constexpr int64_t GRAIN_DRAWABLES = 16384;      // records projected or put in order: passes that each wait for all
constexpr int64_t GRAIN_BUILT_PARTICLES = 512;  // particles built: motion, turbulence, trails
constexpr int64_t GRAIN_PAGES = 128;            // fresh memory pages touched

// Items a worker takes at a time from a loop over rows or particles: small enough that the work
// evens out among workers that start at different times, large enough that taking is cheap.
constexpr int64_t ROWS_PER_PIECE = 8;
constexpr int64_t PARTICLES_PER_PIECE = 1024;
