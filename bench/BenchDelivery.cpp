// Cost of delivering a full-HD frame once the effect has drawn it: written as an image, fed to a
// movie encoder, and added into a motion-blur average.
#include <benchmark/benchmark.h>
#include <cstdio>
#include <filesystem>
#include "app/output/MovieFile.h"
#include "app/output/OutputFile.h"
#include "app/output/OutputWorld.h"
#include "app/output/PremultipliedFrame.h"

using namespace hostapp;

namespace {

// A frame with soft shapes, edges and half-covered pixels, as rendered particles leave it.
OutputWorld SampleFrame(PF_PixelFormat format)
{
    OutputWorld frame = MakeOutputWorld(1920, 1080, format);
    for (int y = 0; y < 1080; ++y)
        for (int x = 0; x < 1920; ++x) {
            // Rows are stepped by rowbytes, which may be larger than the pixels of a row need.
            unsigned char* p = static_cast<unsigned char*>(frame.world.data) + (size_t)y * frame.world.rowbytes;
            // v runs over 0 to 255, and a is 0, 127 or 254 in blocks of 40 x 30 pixels. At x = 40,
            // y = 0, v is 280 % 256 = 24 and a is 127.
            const int v = (x * 7 + y * 13) % 256, a = ((x / 40 + y / 30) % 3) * 127;
            if (format == PF_PixelFormat_ARGB32) {
                // Alpha comes first. The pixel at (40, 0) becomes 127, 24, 231, 12.
                unsigned char* q = p + (size_t)x * 4;
                q[0] = (unsigned char)a, q[1] = (unsigned char)v, q[2] = (unsigned char)(255 - v), q[3] = (unsigned char)(v / 2);
            } else {
                // Any other format is written as four floats a pixel, so this suits only the two
                // formats used here. Dividing by 254 maps alpha to exactly 0, 0.5 and 1.
                float* q = reinterpret_cast<float*>(p) + (size_t)x * 4;
                q[0] = (float)a / 254.0f, q[1] = (float)v / 255.0f, q[2] = 1.0f - (float)v / 255.0f, q[3] = 0.5f;
            }
        }
    return frame;
}

std::string ScratchPath(const char* name)
{
    // The process id keeps simultaneous runs from writing to the same file.
    return (std::filesystem::temp_directory_path() / ("morvix_bench_" + std::to_string(getpid()) + name)).string();
}

void BM_WriteImage(benchmark::State& state)
{
    // Static, because the library may call this function several times; the frame is then built
    // once.
    static const OutputWorld frame = SampleFrame(PF_PixelFormat_ARGB32);
    // Indexed by the benchmark's argument, so the list and the DenseRange at its registration must
    // agree.
    const char* names[] = {".png", ".jpg"};
    const std::string path = ScratchPath(names[state.range(0)]);
    for (auto _ : state) WriteOutputFile(path, frame.world, 8);
    std::filesystem::remove(path);
}

void BM_EncodeMovieFrame(benchmark::State& state)
{
    static const OutputWorld frame = SampleFrame(PF_PixelFormat_ARGB32);
    const char* names[] = {".mov", ".mp4", ".webm"};
    const std::string path = ScratchPath(names[state.range(0)]);
    const MovieFormat& format = *MovieFormatOf(path);
    MovieEncoder encoder;
    // Starting the encoder stays outside the timed loop.
    StartMovie(encoder, path, path, format, MovieSettings{}, 1920, 1080, "30/1", 8);
    for (auto _ : state) AddMovieFrame(encoder, frame.world, 8);
    FinishMovie(encoder);  // the frames still in the pipe, counted once for the whole run
    std::filesystem::remove(path);
}

void BM_AddSubframe(benchmark::State& state)
{
    const PF_PixelFormat format = state.range(0) ? PF_PixelFormat_ARGB128 : PF_PixelFormat_ARGB32;
    const OutputWorld frame = SampleFrame(format);
    // Never reset, so after the first pass each one adds into a sum that is already filled.
    PremultipliedFrame sum;
    for (auto _ : state) {
        AddPremultiplied(sum, frame.world, frame.format);
        benchmark::DoNotOptimize(sum.argb.data());
    }
}

}  // namespace

BENCHMARK(BM_WriteImage)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);
// A fixed count gives every format the same 30 frames to encode.
BENCHMARK(BM_EncodeMovieFrame)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->Iterations(30);
BENCHMARK(BM_AddSubframe)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);
