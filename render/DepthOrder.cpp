#include "render/DepthOrder.h"
#include <algorithm>
#include <atomic>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include "params/ParallelFor.h"
#include "params/Workers.h"

namespace {

// The sort runs over small keys; the records then move to their places, never copied, so no
// trail is reallocated.
struct Key {
    uint32_t rank;  // ascending rank is the drawing order
    uint32_t from;  // the record that belongs at this key's position
};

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

uint32_t Digit(uint32_t rank, int pass)
{
    return (rank >> (pass * RADIX_BITS)) & (RADIX_SIZE - 1);
}

// Stable least-significant-digit radix sort; a pass whose digit is the same for every key
// would leave the order unchanged and is skipped. It runs on one thread: the keys fit in the
// cache, and split among workers every pass would write to as many places at once as there
// are workers times digits.
void RadixSortKeys(std::vector<Key>& keys)
{
    std::vector<std::array<uint32_t, RADIX_SIZE>> counts(RADIX_PASSES);
    for (auto& c : counts) c.fill(0);
    for (const Key& k : keys)
        for (int pass = 0; pass < RADIX_PASSES; ++pass) ++counts[pass][Digit(k.rank, pass)];
    std::vector<Key> spare(keys.size());
    for (int pass = 0; pass < RADIX_PASSES; ++pass) {
        std::array<uint32_t, RADIX_SIZE>& count = counts[pass];
        if (count[Digit(keys[0].rank, pass)] == keys.size()) continue;
        uint32_t offset = 0;
        for (uint32_t& c : count) {
            const uint32_t here = c;
            c = offset;
            offset += here;
        }
        for (const Key& k : keys) spare[count[Digit(k.rank, pass)]++] = k;
        keys.swap(spare);
    }
}

// How far ahead along a cycle the records are fetched: each step of the walk is a cache
// miss on a record far away, and the small keys show where the walk goes next.
constexpr int PREFETCH_STEPS = 16;

void PrefetchRecord(const DrawParticle& record)
{
    __builtin_prefetch(&record);
    __builtin_prefetch((const char*)&record + sizeof(DrawParticle) - 1);
}

// The records follow the permutation's cycles in place. The walk is one thread's: the cycles
// of a sort's permutation are few and long, and moving the records through a second list instead
// would touch as many fresh pages as the records fill.
void FollowPermutation(std::vector<DrawParticle>& drawables, std::vector<uint32_t>& from)
{
    const size_t n = drawables.size();
    for (size_t start = 0; start < n; ++start) {
        if (from[start] == start) continue;
        DrawParticle held = std::move(drawables[start]);
        size_t at = start;
        size_t ahead = from[at];
        for (int step = 0; step < PREFETCH_STEPS && ahead != start; ++step) ahead = from[ahead];
        while (from[at] != start) {
            const size_t next = from[at];
            if (ahead != start) {
                PrefetchRecord(drawables[ahead]);
                ahead = from[ahead];
            }
            drawables[at] = std::move(drawables[next]);
            from[at] = (uint32_t)at;
            at = next;
        }
        drawables[at] = std::move(held);
        from[at] = (uint32_t)at;
    }
}

}  // namespace

void OrderByDepth(std::vector<DrawParticle>& drawables)
{
    const size_t n = drawables.size();
    if (n < 2) return;
    const int workers = WorkersFor((int64_t)n, GRAIN_PARTICLES);
    std::vector<Key> keys(n);
    std::atomic<bool> anyNan{false};
    ParallelFor((int64_t)n, workers, PARTICLES_PER_PIECE, [&](int64_t i) {
        const float depth = drawables[(size_t)i].depth;
        if (std::isnan(depth)) anyNan.store(true, std::memory_order_relaxed);
        keys[(size_t)i] = Key{FarFirstRank(depth), (uint32_t)i};
    });
    if (anyNan.load()) {
        // NaN is unordered, so ranks cannot reproduce where a comparison sort leaves it;
        // sort by the depths themselves instead.
        std::stable_sort(keys.begin(), keys.end(), [&](const Key& a, const Key& b) {
            return drawables[a.from].depth > drawables[b.from].depth;
        });
    } else {
        RadixSortKeys(keys);
    }
    // The walk reads only where each record comes from: half the keys' size, so that the chain
    // of reads it follows, one after the other, stays in the nearer cache.
    std::vector<uint32_t> from(n);
    ParallelFor((int64_t)n, workers, PARTICLES_PER_PIECE, [&](int64_t i) { from[(size_t)i] = keys[(size_t)i].from; });
    FollowPermutation(drawables, from);
}
