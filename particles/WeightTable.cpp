// Weights in list order, accumulated in single precision; the pick is a binary search.
#include "particles/WeightTable.h"
#include <algorithm>
#include <vector>
#include "particles/Hash.h"
#include "params/ParallelFor.h"
#include "params/Workers.h"

namespace {

constexpr size_t WEIGHTS_PER_PIECE = 8192;

// The last entry of each run of PICK_RUN values.
void NoteRunLasts(const FloatList& values, FloatList& lasts)
{
    for (size_t j = 0; j < lasts.size(); ++j) lasts[j] = values[std::min((j + 1) * PICK_RUN, values.size()) - 1];
}

// Turns the weights at [first, end) into running sums, going on from sum, and notes the last sum
// of every run that ends there and, at the list's end, the total and the upper index levels.
// Returns the last sum.
float Accumulate(WeightTable& table, size_t first, size_t end, float sum)
{
    float* sums = table.runningSums.data();
    const size_t count = table.runningSums.size();
    for (size_t i = first; i < end;) {
        const size_t runEnd = std::min((i / PICK_RUN + 1) * PICK_RUN, end);
        for (; i < runEnd; ++i) {
            sum += sums[i];
            sums[i] = sum;
        }
        if ((i % PICK_RUN == 0 || i == count) && !table.levels.empty()) table.levels[0][(i - 1) / PICK_RUN] = sum;
    }
    if (end == count) {
        table.total = sum;
        for (size_t k = 1; k < table.levels.size(); ++k) NoteRunLasts(table.levels[k - 1], table.levels[k]);
    }
    return sum;
}

}  // namespace

void SizeWeightTable(WeightTable& table, size_t count)
{
    table = WeightTable{};
    table.runningSums.resize(count);
    for (size_t entries = count; entries > PICK_RUN;) {
        entries = (entries + PICK_RUN - 1) / PICK_RUN;
        table.levels.emplace_back(entries);
    }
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

}  // namespace

// The running sums never decrease, so the first run of a level whose last sum reaches u holds the
// answer and every sum before it is below u: the searches from the top find what one search of
// the whole list finds. A NaN total makes u NaN, and each search then ends on its last entry.
uint32_t PickWeighted(const WeightTable& table, uint32_t sampleCount, uint32_t hash)
{
    if (table.runningSums.empty()) return sampleCount > 0 ? hash % sampleCount : 0;
    const float u = PickValue(table, hash);
    uint32_t place = 0;
    for (int32_t level = TopLevel(table); level >= 0; --level) place = PickInRun(table, level, place, u);
    return place;
}

float PickValue(const WeightTable& table, uint32_t hash) { return UnitValue(hash) * table.total; }

int32_t TopLevel(const WeightTable& table) { return (int32_t)table.levels.size(); }

namespace {

const float* LevelValues(const WeightTable& table, int32_t level, size_t& size)
{
    if (level == 0) {
        size = table.runningSums.size();
        return table.runningSums.data();
    }
    const FloatList& values = table.levels[(size_t)level - 1];
    size = values.size();
    return values.data();
}

}  // namespace

uint32_t PickInRun(const WeightTable& table, int32_t level, uint32_t run, float u)
{
    size_t size = 0;
    const float* values = LevelValues(table, level, size);
    const uint32_t first = run * PICK_RUN;
    return FirstNotBelow(values, first, std::min(first + PICK_RUN, (uint32_t)size) - 1, u);
}

void PrefetchRun(const WeightTable& table, int32_t level, uint32_t run)
{
    size_t size = 0;
    const float* values = LevelValues(table, level, size);
    __builtin_prefetch(values + (size_t)run * PICK_RUN);
    __builtin_prefetch(values + std::min((size_t)run * PICK_RUN + PICK_RUN, size) - 1);
}
