#include "render/DepthOrder.h"
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include "params/ParallelFor.h"
#include "params/Workers.h"
#include "particles/UninitialisedAllocator.h"

namespace {

constexpr int RADIX_BITS = 11;
constexpr uint32_t RADIX_SIZE = 1u << RADIX_BITS;
constexpr int RADIX_PASSES = 3;  // 3 × 11 bits cover the 32-bit rank

// Maps a depth to an unsigned rank that grows as the depth shrinks, so that sorting ranks
// ascending puts the farthest first. -0.0 becomes +0.0 first, as the two compare equal.
uint32_t FarFirstRank(float depth)
{
    if (depth == 0.0f) depth = 0.0f;
    uint32_t bits;
    std::memcpy(&bits, &depth, sizeof bits);
    const uint32_t ascending = (bits & 0x80000000u) ? ~bits : bits | 0x80000000u;
    return ~ascending;
}

uint32_t Digit(const DepthKey& key, int pass)
{
    return (FarFirstRank(key.depth) >> (pass * RADIX_BITS)) & (RADIX_SIZE - 1);
}

bool AnyNan(const DepthKey* keys, size_t n, int workers)
{
    std::atomic<bool> found{false};
    ParallelFor((int64_t)n, workers, PARTICLES_PER_PIECE, [&](int64_t i) {
        if (std::isnan(keys[i].depth)) found.store(true, std::memory_order_relaxed);
    });
    return found.load();
}

// Stable least-significant-digit radix sort. Each pass cuts the keys into one block per worker:
// every block counts its digits, the counts give each (digit, block) its first place, and every
// block then writes its keys there in its own order. So the result is that of one thread, however
// many blocks there are. A pass whose digit is the same for every key would change nothing and is
// skipped.
void RadixSortKeys(DepthKey* keys, size_t n, int workers)
{
    const size_t blocks = (size_t)std::max(1, workers);
    const auto blockBegin = [&](size_t b) { return n * b / blocks; };
    std::unique_ptr<DepthKey[]> spare(new DepthKey[n]);  // left unset: every pass writes all of it
    DepthKey* from = keys;
    DepthKey* to = spare.get();
    std::vector<uint32_t> place(blocks * RADIX_SIZE);
    for (int pass = 0; pass < RADIX_PASSES; ++pass) {
        std::fill(place.begin(), place.end(), 0u);
        ParallelFor((int64_t)blocks, workers, 1, [&](int64_t b) {
            uint32_t* count = &place[(size_t)b * RADIX_SIZE];
            for (size_t i = blockBegin((size_t)b); i < blockBegin((size_t)b + 1); ++i) ++count[Digit(from[i], pass)];
        });
        const uint32_t first = Digit(from[0], pass);
        uint32_t ofFirst = 0;
        for (size_t b = 0; b < blocks; ++b) ofFirst += place[b * RADIX_SIZE + first];
        if (ofFirst == n) continue;
        uint32_t offset = 0;
        for (uint32_t d = 0; d < RADIX_SIZE; ++d)
            for (size_t b = 0; b < blocks; ++b) {
                const uint32_t here = place[b * RADIX_SIZE + d];
                place[b * RADIX_SIZE + d] = offset;
                offset += here;
            }
        ParallelFor((int64_t)blocks, workers, 1, [&](int64_t b) {
            uint32_t* next = &place[(size_t)b * RADIX_SIZE];
            for (size_t i = blockBegin((size_t)b); i < blockBegin((size_t)b + 1); ++i) to[next[Digit(from[i], pass)]++] = from[i];
        });
        std::swap(from, to);
    }
    if (from != keys) ParallelFor((int64_t)n, workers, PARTICLES_PER_PIECE, [&](int64_t i) { keys[i] = from[i]; });
}

// Every CUT_SPACING-th place cuts the cycles of the permutation into stretches that workers
// walk at once; a stretch holds this many records on average.
constexpr size_t CUT_SPACING = 64;
constexpr int64_t CUTS_PER_PIECE = 16;
// How far ahead along a stretch the records are fetched: each step of the walk is a cache miss
// on a record far away, and the small indices show where the walk goes next.
constexpr int PREFETCH_STEPS = 16;

bool IsCut(size_t at) { return at % CUT_SPACING == 0; }

void PrefetchRecord(const DrawParticle& record)
{
    __builtin_prefetch(&record);
    __builtin_prefetch((const char*)&record + sizeof(DrawParticle) - 1);
}

// Moves the records of one stretch, from the cut `start` up to the next cut, each into the place
// before it: d[at] takes d[from[at]]. The record at the next cut was set aside, as another
// stretch may already have overwritten it. Marks every place it fills (from[at] = at).
void WalkStretch(DrawParticle* d, uint32_t* from, DrawParticle* setAside, size_t start)
{
    size_t ahead = start;
    for (int step = 0; step < PREFETCH_STEPS && !IsCut(from[ahead]); ++step) ahead = from[ahead];
    for (size_t at = start;;) {
        const size_t next = from[at];
        from[at] = (uint32_t)at;
        if (IsCut(next)) {
            DrawParticle& held = setAside[next / CUT_SPACING];
            d[at] = std::move(held);
            held.~DrawParticle();
            return;
        }
        if (!IsCut(from[ahead])) {
            ahead = from[ahead];
            PrefetchRecord(d[ahead]);
        }
        d[at] = std::move(d[next]);
        at = next;
    }
}

// A cycle with no cut, walked whole from `start`.
void WalkCycle(DrawParticle* d, uint32_t* from, size_t start)
{
    DrawParticle held = std::move(d[start]);
    size_t at = start;
    while (from[at] != start) {
        const size_t next = from[at];
        d[at] = std::move(d[next]);
        from[at] = (uint32_t)at;
        at = next;
    }
    d[at] = std::move(held);
    from[at] = (uint32_t)at;
}

// The records follow the permutation's cycles in place, so no memory as large as the list is
// needed, and records are moved, never copied, so no trail is reallocated. The cuts' records are
// set aside first; then workers walk the stretches at once, each writing only its own places;
// the cycles left, too short to hold a cut, are walked one after the other.
void FollowPermutation(DrawParticle* d, uint32_t* from, size_t n, int workers)
{
    const size_t cuts = (n - 1) / CUT_SPACING + 1;
    const size_t bytes = cuts * sizeof(DrawParticle);
    DrawParticle* setAside = static_cast<DrawParticle*>(AllocateListBlock(bytes));
    ParallelFor((int64_t)cuts, workers, CUTS_PER_PIECE, [&](int64_t c) {
        const size_t at = (size_t)c * CUT_SPACING;
        if (from[at] != at) ::new ((void*)(setAside + c)) DrawParticle(std::move(d[at]));
    });
    ParallelFor((int64_t)cuts, workers, CUTS_PER_PIECE, [&](int64_t c) {
        const size_t at = (size_t)c * CUT_SPACING;
        if (from[at] != at) WalkStretch(d, from, setAside, at);
    });
    FreeListBlock(setAside, bytes);
    for (size_t start = 0; start < n; ++start)
        if (from[start] != start) WalkCycle(d, from, start);
}

}  // namespace

void SortFarToNear(DepthKey* keys, size_t count, int workers)
{
    if (count < 2) return;
    if (AnyNan(keys, count, workers)) {
        // NaN is unordered, so ranks cannot reproduce where a comparison sort leaves it;
        // sort by the depths themselves instead.
        std::stable_sort(keys, keys + count, [](const DepthKey& a, const DepthKey& b) { return a.depth > b.depth; });
        return;
    }
    RadixSortKeys(keys, count, workers);
}

void OrderByDepth(std::vector<DrawParticle>& drawables)
{
    const size_t n = drawables.size();
    if (n < 2) return;
    const int workers = WorkersFor((int64_t)n, GRAIN_DRAWABLES);
    std::unique_ptr<DepthKey[]> keys(new DepthKey[n]);  // left unset: every key is written
    ParallelFor((int64_t)n, workers, PARTICLES_PER_PIECE,
                [&](int64_t i) { keys[i] = DepthKey{drawables[(size_t)i].depth, (uint32_t)i}; });
    SortFarToNear(keys.get(), n, workers);
    std::unique_ptr<uint32_t[]> from(new uint32_t[n]);  // half the keys' size: the walks' chains stay in cache
    ParallelFor((int64_t)n, workers, PARTICLES_PER_PIECE, [&](int64_t i) { from[i] = keys[i].from; });
    FollowPermutation(drawables.data(), from.get(), n, workers);
}
