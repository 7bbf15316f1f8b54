// The particle build at full density from two opaque 1920 x 1080 layers.
#include <benchmark/benchmark.h>
#include <omp.h>
#include <atomic>
#include <cstdlib>
#include <new>
#include "particles/BuildParticles.h"
#include "particles/EmitterSampling.h"
#include "particles/WeightTable.h"
#include "tests/TestLayer.h"
#include "tests/TestSettings.h"

// Heap accounting for the memory figure: every block carries its size in a header in front of it.
static std::atomic<bool> g_countHeap{false};
// Running total of the sizes asked for while counting is on; headers and padding are left out.
static std::atomic<long long> g_heapBytes{0};
// Highest value the running total has reached since it was last set to 0.
static std::atomic<long long> g_heapPeak{0};

namespace {

constexpr size_t HEAP_HEADER = 16;  // keeps the block aligned for any fundamental type

// The header takes a whole alignment unit, so the block behind it keeps the alignment asked for.
void* CountedAlloc(size_t size, size_t alignment = HEAP_HEADER)
{
    const size_t header = alignment > HEAP_HEADER ? alignment : HEAP_HEADER;
    // Adds the header and rounds up to a multiple of it, which std::aligned_alloc asks of its
    // size. For 100 bytes at alignment 64 this is (100 + 64 + 63) / 64 * 64 = 192.
    const size_t total = (size + header + header - 1) / header * header;
    char* block = static_cast<char*>(header == HEAP_HEADER ? std::malloc(total) : std::aligned_alloc(header, total));
    if (block == nullptr) throw std::bad_alloc();
    char* user = block + header;
    // The size sits in the last bytes of the header, right before the block, where CountedFree
    // finds it whatever the header's length.
    reinterpret_cast<size_t*>(user)[-1] = size;
    if (g_countHeap.load(std::memory_order_relaxed)) {
        // fetch_add returns the total from before the addition, so size is added once more.
        const long long now = g_heapBytes.fetch_add((long long)size, std::memory_order_relaxed) + (long long)size;
        long long peak = g_heapPeak.load(std::memory_order_relaxed);
        // Raises the peak without a lock. A failed exchange reloads peak, and the loop ends when
        // this thread has stored its total or another has stored one at least as high.
        while (now > peak && !g_heapPeak.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
        }
    }
    return user;
}

void CountedFree(void* p, size_t alignment = HEAP_HEADER)
{
    // Deleting null is legal and there is no header to step back over.
    if (p == nullptr) return;
    char* user = static_cast<char*>(p);
    if (g_countHeap.load(std::memory_order_relaxed))
        g_heapBytes.fetch_sub((long long)reinterpret_cast<size_t*>(user)[-1], std::memory_order_relaxed);
    // Goes back by the same header length CountedAlloc used, so the alignment passed in must match
    // the one of the allocation.
    std::free(user - (alignment > HEAP_HEADER ? alignment : HEAP_HEADER));
}

}  // namespace

// Replacing the global operators makes the allocations of the particle code count too. The forms
// belong together: a block from a plain allocator has no header, and CountedFree would hand
// std::free a wrong address.
void* operator new(size_t size) { return CountedAlloc(size); }
void* operator new[](size_t size) { return CountedAlloc(size); }
void operator delete(void* p) noexcept { CountedFree(p); }
void operator delete[](void* p) noexcept { CountedFree(p); }
void operator delete(void* p, size_t) noexcept { CountedFree(p); }
void operator delete[](void* p, size_t) noexcept { CountedFree(p); }
// Over-aligned types arrive here, and their deletes pass the same alignment back.
void* operator new(size_t size, std::align_val_t a) { return CountedAlloc(size, (size_t)a); }
void* operator new[](size_t size, std::align_val_t a) { return CountedAlloc(size, (size_t)a); }
void operator delete(void* p, std::align_val_t a) noexcept { CountedFree(p, (size_t)a); }
void operator delete[](void* p, std::align_val_t a) noexcept { CountedFree(p, (size_t)a); }
void operator delete(void* p, size_t, std::align_val_t a) noexcept { CountedFree(p, (size_t)a); }
void operator delete[](void* p, size_t, std::align_val_t a) noexcept { CountedFree(p, (size_t)a); }

namespace {

constexpr int FRAME_WIDTH = 1920, FRAME_HEIGHT = 1080;

// Two opaque frames with colour ramps, so the weights and the stagger have something to vary by.
struct BenchScene {
    TestLayer a{PF_PixelFormat_ARGB32, FRAME_WIDTH, FRAME_HEIGHT};
    TestLayer b{PF_PixelFormat_ARGB32, FRAME_WIDTH, FRAME_HEIGHT};
    RenderSettings settings = DefaultTestSettings();

    BenchScene()
    {
        for (int y = 0; y < FRAME_HEIGHT; ++y)
            for (int x = 0; x < FRAME_WIDTH; ++x) {
                // The second channel rises along x and the third along y; in the other layer the
                // third falls along x, so the two frames differ at most places.
                a.Set(x, y, PixelValue{1.0f, (float)x / FRAME_WIDTH, (float)y / FRAME_HEIGHT, 0.3f});
                b.Set(x, y, PixelValue{1.0f, 0.8f, (float)(FRAME_WIDTH - x) / FRAME_WIDTH, (float)y / FRAME_HEIGHT});
            }
        settings.density = 200000;
        settings.transform = 0.5f;
        settings.variationA = 0.5f;
    }
    EmitterLayers Layers() const { return EmitterLayers{a.View(), NO_LAYER, b.View()}; }
    void Build(std::vector<ParticleState>& particles)
    {
        BuildParticlesFromLayers(particles, settings, Layers());
    }
};

// Takes the thread count from the benchmark's argument, so each registration must supply one.
void SetThreads(benchmark::State& state) { omp_set_num_threads((int)state.range(0)); }

void RunBuild(benchmark::State& state, BenchScene& scene)
{
    SetThreads(state);
    for (auto _ : state) {
        // A fresh vector each time, so the measurement includes growing and freeing its storage.
        std::vector<ParticleState> particles;
        scene.Build(particles);
        benchmark::DoNotOptimize(particles.data());
    }
}

void BM_BuildCurl(benchmark::State& state)
{
    BenchScene scene;
    // Differs from BM_BuildNoTurbulence only in these two settings, so the gap between the two is
    // the cost of the turbulence.
    scene.settings.turbulenceType = TURBULENCE_CURL;
    scene.settings.turbulenceAmount = 0.5f;
    RunBuild(state, scene);
}

void BM_BuildNoTurbulence(benchmark::State& state)
{
    BenchScene scene;
    RunBuild(state, scene);
}

void BM_Sampling(benchmark::State& state)
{
    BenchScene scene;
    SetThreads(state);
    for (auto _ : state) {
        EmitterLists lists{};
        SampleEmitterLayers(scene.Layers(), scene.settings, lists);  // weighs the samples too
        benchmark::DoNotOptimize(lists.weightsA.total + lists.weightsB.total);
    }
}

// Heap peak of one build with trails, and what the finished records hold; frees after the
// build are not counted, since the counters start again at each build.
void BM_BuildCurveLineMemory(benchmark::State& state)
{
    BenchScene scene;
    scene.settings.shape = SHAPE_CURVE_LINE;
    scene.settings.turbulenceAmount = 0.5f;
    SetThreads(state);
    // Overwritten by each build, so the counters report the last one.
    long long peak = 0, kept = 0;
    for (auto _ : state) {
        std::vector<ParticleState> particles;
        // The totals are cleared before counting starts, while particles is still empty.
        g_heapBytes = 0;
        g_heapPeak = 0;
        g_countHeap = true;
        scene.Build(particles);
        // Read while particles is alive, so it holds what the build left allocated; the peak also
        // includes its temporary blocks.
        kept = g_heapBytes.load();
        g_countHeap = false;
        peak = g_heapPeak.load();
        benchmark::DoNotOptimize(particles.data());
    }
    state.counters["peak_MB"] = (double)peak / 1e6;
    state.counters["records_MB"] = (double)kept / 1e6;
}

// Evaluated when the benchmarks are registered. On a machine with 1, 4 or 8 processors it repeats
// an argument listed beside it.
int AllCores() { return omp_get_num_procs(); }

}  // namespace

// Wall time is the measure, because the work is spread over OpenMP threads and the main thread's
// processor time would miss their share.
BENCHMARK(BM_BuildCurl)->Arg(1)->Arg(4)->Arg(8)->Arg(AllCores())->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BuildNoTurbulence)->Arg(1)->Arg(AllCores())->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Sampling)->Arg(1)->Arg(AllCores())->Unit(benchmark::kMillisecond)->UseRealTime();
// Three builds are enough, as the figures of interest are the memory counters.
BENCHMARK(BM_BuildCurveLineMemory)->Arg(AllCores())->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
