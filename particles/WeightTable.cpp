// Weights in list order, accumulated in single precision; the pick is a binary search.
#include "particles/WeightTable.h"
#include <algorithm>
#include <vector>
#include "particles/Hash.h"
#include "params/ParallelFor.h"
#include "params/Workers.h"

namespace {

constexpr size_t WEIGHTS_PER_PIECE = 8192;

// The last entry of each run of PICK_BLOCK values.
void NoteRunLasts(const std::vector<float>& values, std::vector<float>& lasts)
{
    for (size_t j = 0; j < lasts.size(); ++j) lasts[j] = values[std::min((j + 1) * PICK_BLOCK, values.size()) - 1];
}

// Turns the weights at [first, end) into running sums, going on from sum, and notes the last sum
// of every block that ends there and, at the list's end, the total and the segments' last sums.
// Returns the last sum.
float Accumulate(WeightTable& table, size_t first, size_t end, float sum)
{
    float* sums = table.runningSums.data();
    const size_t count = table.runningSums.size();
    for (size_t i = first; i < end;) {
        const size_t blockEnd = std::min((i / PICK_BLOCK + 1) * PICK_BLOCK, end);
        for (; i < blockEnd; ++i) {
            sum += sums[i];
            sums[i] = sum;
        }
        if (i % PICK_BLOCK == 0 || i == count) table.blockLast[(i - 1) / PICK_BLOCK] = sum;
    }
    if (end == count) {
        table.total = sum;
        NoteRunLasts(table.blockLast, table.segmentLast);
    }
    return sum;
}

}  // namespace

void SizeWeightTable(WeightTable& table, size_t count)
{
    table = WeightTable{};
    table.runningSums.resize(count);
    table.blockLast.resize((count + PICK_BLOCK - 1) / PICK_BLOCK);
    table.segmentLast.resize((table.blockLast.size() + PICK_BLOCK - 1) / PICK_BLOCK);
}

RunningSumChain::RunningSumChain(WeightTable& table, std::vector<size_t> pieceStart)
    : table_(table), pieceStart_(std::move(pieceStart)),
      finished_(std::make_unique<std::atomic<bool>[]>(pieceStart_.size() - 1))
{
}

// Every access to finished_ and busy_ is sequentially consistent: a worker that marks its piece
// and then finds the chain busy can leave, because the busy worker looks at that mark again after
// it lets go.
void RunningSumChain::Finished(size_t piece)
{
    const size_t pieces = pieceStart_.size() - 1;
    finished_[piece].store(true);
    for (;;) {
        if (busy_.exchange(true)) return;
        while (next_ < pieces && finished_[next_].load()) {
            sum_ = Accumulate(table_, pieceStart_[next_], pieceStart_[next_ + 1], sum_);
            ++next_;
        }
        const size_t reached = next_;
        busy_.store(false);
        if (reached == pieces || !finished_[reached].load()) return;
    }
}

void BuildWeightTables(const WeightSource* sources, WeightTable* tables, int32_t n,
                       const std::function<void()>& meanwhile)
{
    for (int32_t k = 0; k < n; ++k) SizeWeightTable(tables[k], sources[k].samples->size());
    // The weights of all lists are shared out in pieces; then each running sum, which must go in
    // its own list order, runs on a worker of its own alongside the others and alongside the
    // caller's other serial work.
    std::vector<int64_t> firstPiece((size_t)n + 1, 0);
    int64_t samples = 0;
    for (int32_t k = 0; k < n; ++k) {
        const int64_t count = (int64_t)sources[k].samples->size();
        samples += count;
        firstPiece[(size_t)k + 1] = firstPiece[(size_t)k] + (count + WEIGHTS_PER_PIECE - 1) / WEIGHTS_PER_PIECE;
    }
    const int workers = WorkersFor(samples, GRAIN_PIXELS);
    ParallelFor(firstPiece[(size_t)n], workers, 1, [&](int64_t piece) {
        int32_t k = 0;
        while (piece >= firstPiece[(size_t)k + 1]) ++k;
        const WeightSource source = sources[k];
        const EmitterSampleList& list = *source.samples;
        float* sums = tables[k].runningSums.data();
        const size_t first = (size_t)(piece - firstPiece[(size_t)k]) * WEIGHTS_PER_PIECE;
        const size_t end = std::min(first + WEIGHTS_PER_PIECE, source.samples->size());
        for (size_t i = first; i < end; ++i) sums[i] = SampleWeight(list[i], source.variation, source.selector);
    });
    ParallelFor(meanwhile ? n + 1 : n, workers, 1, [&](int64_t k) {
        if (k < n)
            Accumulate(tables[k], 0, tables[k].runningSums.size(), 0.0f);
        else
            meanwhile();
    });
}

WeightTable BuildWeightTable(const EmitterSampleList& samples, float variation, int32_t selector)
{
    WeightTable table{};
    const WeightSource source{&samples, variation, selector};
    BuildWeightTables(&source, &table, 1);
    return table;
}

namespace {

// The first index in [lo, hi] whose value is not below u, or hi when none is. The range halves
// without a branch on the data, so a pick costs no mispredicted jumps.
uint32_t FirstNotBelow(const float* values, uint32_t lo, uint32_t hi, float u)
{
    uint32_t base = lo, n = hi - lo + 1;
    while (n > 1) {
        const uint32_t half = n / 2;
        base += u <= values[base + half - 1] ? 0 : half;
        n -= half;
    }
    return base;
}

// Fetches the cache lines of run number `run` of PICK_BLOCK values (fewer at the end).
void PrefetchRun(const float* values, size_t size, uint32_t run)
{
    const size_t first = (size_t)run * PICK_BLOCK;
    const char* start = reinterpret_cast<const char*>(values + first);
    const size_t bytes = std::min<size_t>(PICK_BLOCK, size - first) * sizeof(float);
    for (size_t line = 0; line < bytes; line += 64) __builtin_prefetch(start + line);
}

// The first index in run number `run` whose value is not below u, or the run's last index.
uint32_t FirstNotBelowInRun(const float* values, size_t size, uint32_t run, float u)
{
    const uint32_t first = run * PICK_BLOCK;
    return FirstNotBelow(values, first, std::min(first + PICK_BLOCK, (uint32_t)size) - 1, u);
}

}  // namespace

// The running sums never decrease, so the first segment, then block, whose last sum reaches u
// holds the answer and every sum before it is below u: the three searches find what one search
// of the whole list finds. A NaN total makes u NaN, and each search then ends on its last entry.
uint32_t PickWeighted(const WeightTable& table, uint32_t sampleCount, uint32_t hash)
{
    if (table.runningSums.empty()) return sampleCount > 0 ? hash % sampleCount : 0;
    const float u = PickValue(table, hash);
    return PickInBlock(table, PickBlock(table, PickSegment(table, u), u), u);
}

float PickValue(const WeightTable& table, uint32_t hash) { return UnitValue(hash) * table.total; }

uint32_t PickSegment(const WeightTable& table, float u)
{
    return FirstNotBelow(table.segmentLast.data(), 0, (uint32_t)table.segmentLast.size() - 1, u);
}

void PrefetchSegment(const WeightTable& table, uint32_t segment)
{
    PrefetchRun(table.blockLast.data(), table.blockLast.size(), segment);
}

uint32_t PickBlock(const WeightTable& table, uint32_t segment, float u)
{
    return FirstNotBelowInRun(table.blockLast.data(), table.blockLast.size(), segment, u);
}

void PrefetchBlock(const WeightTable& table, uint32_t block)
{
    PrefetchRun(table.runningSums.data(), table.runningSums.size(), block);
}

uint32_t PickInBlock(const WeightTable& table, uint32_t block, float u)
{
    return FirstNotBelowInRun(table.runningSums.data(), table.runningSums.size(), block, u);
}
