#include <gtest/gtest.h>
#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>
#include "params/ParallelFor.h"

namespace {

// How often each index ran.
std::vector<int> RunCounts(int64_t count, int workers, int64_t chunk)
{
    std::vector<std::atomic<int>> runs((size_t)count);
    ParallelFor(count, workers, chunk, [&](int64_t i) { runs[(size_t)i].fetch_add(1, std::memory_order_relaxed); });
    std::vector<int> counts;
    for (const std::atomic<int>& r : runs) counts.push_back(r.load());
    return counts;
}

}  // namespace

TEST(ParallelFor, RunsEveryIndexOnce)
{
    struct Case {
        int64_t count;
        int workers;
        int64_t chunk;
    };
    const Case cases[] = {
        {0, 4, 1},       // nothing to run
        {1, 8, 1},       // one piece: the caller alone
        {10, 1, 3},      // one worker: serial
        {10, 16, 3},     // more workers than pieces, a short last piece
        {1000, 7, 0},    // a chunk below one counts as one
        {100000, 8, 1024},
    };
    for (const Case& c : cases) {
        const std::vector<int> counts = RunCounts(c.count, c.workers, c.chunk);
        for (size_t i = 0; i < counts.size(); ++i)
            ASSERT_EQ(counts[i], 1) << "index " << i << " of " << c.count << ", workers " << c.workers;
    }
}

// Many tiny loops in a row: helpers woken for one loop often start only after it has returned,
// when its body and everything it refers to are gone. They must find nothing to do.
TEST(ParallelFor, LateHelpersFindNothingLeft)
{
    for (int loop = 0; loop < 3000; ++loop) {
        int64_t slots[3] = {0, 0, 0};
        ParallelFor(3, 8, 1, [&](int64_t i) { slots[i] = loop + i; });
        ASSERT_EQ(slots[0] + slots[1] + slots[2], 3 * loop + 3);
    }
}

// The caller finishes the loop by itself while every helper it could get is busy elsewhere.
TEST(ParallelFor, CallerFinishesWhileHelpersAreBusy)
{
    std::atomic<bool> release{false};
    std::atomic<int> blocked{0};
    std::thread busy([&] {
        ParallelFor(64, 64, 1, [&](int64_t) {
            blocked.fetch_add(1);
            while (!release.load()) std::this_thread::sleep_for(std::chrono::microseconds(100));
        });
    });
    while (blocked.load() < 2) std::this_thread::yield();
    EXPECT_EQ(RunCounts(5000, 4, 10), std::vector<int>(5000, 1));
    release = true;
    busy.join();
}

TEST(ParallelFor, LoopsFromSeveralThreadsAndNestedLoopsRunWhole)
{
    std::vector<std::thread> callers;
    std::atomic<int64_t> total{0};
    for (int t = 0; t < 4; ++t)
        callers.emplace_back([&] {
            for (int round = 0; round < 50; ++round)
                ParallelFor(16, 4, 1, [&](int64_t) {
                    ParallelFor(100, 3, 7, [&](int64_t i) { total.fetch_add(i, std::memory_order_relaxed); });
                });
        });
    for (std::thread& c : callers) c.join();
    EXPECT_EQ(total.load(), 4 * 50 * 16 * (99 * 100 / 2));
}

// A failing piece's exception reaches the caller, and only after every piece taken has finished:
// nothing of the loop runs once it has returned.
TEST(ParallelFor, RaisesTheFirstFailureAfterTakenPiecesFinish)
{
    std::atomic<int> running{0};
    std::atomic<int> ran{0};
    EXPECT_THROW(ParallelFor(1000, 8, 1,
                             [&](int64_t i) {
                                 running.fetch_add(1);
                                 std::this_thread::sleep_for(std::chrono::microseconds(50));
                                 ran.fetch_add(1);
                                 running.fetch_sub(1);
                                 if (i == 20) throw std::runtime_error("piece 20");
                             }),
                 std::runtime_error);
    EXPECT_EQ(running.load(), 0);
    const int ranAtReturn = ran.load();
    EXPECT_LT(ranAtReturn, 1000);  // pieces not taken when it failed do not run
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(ran.load(), ranAtReturn);
}
