// While it lives, every parallel loop splits its work among all the workers it is given,
// however small, so that tests of thread counts split their small scenes as frames are split.
#pragma once
#include "params/Workers.h"

struct FineGrain {
    FineGrain() : saved(g_grainDivisor) { g_grainDivisor = INT64_MAX; }
    ~FineGrain() { g_grainDivisor = saved; }
    FineGrain(const FineGrain&) = delete;
    FineGrain& operator=(const FineGrain&) = delete;
    int64_t saved;
};
