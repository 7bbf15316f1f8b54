// How many workers a parallel loop uses: one for every `grain` items, at least one and at most
// the team the calling thread was given. Waking a worker costs about as much as a few thousand
// simple operations, so small work stays on fewer threads, and a frame never runs slower for
// having more cores. Loops hand out their work in small pieces as workers come free: on a
// machine busy with other work a worker may be held up, and a fixed split would make the whole
// frame wait for it. The split never changes what a loop writes, so neither do the pixels.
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
constexpr int64_t GRAIN_PARTICLES = 4096;       // a light pass over particles: projection, boxes
constexpr int64_t GRAIN_BUILT_PARTICLES = 512;  // particles built: motion, turbulence, trails
constexpr int64_t GRAIN_PAGES = 128;            // fresh memory pages touched
