// What the control nulls' expressions cost a frame: the eighteen texts "Create Nulls" writes,
// each evaluated in its own fresh environment, as every frame of a render evaluates them.
#include <benchmark/benchmark.h>
#include <string>
#include <vector>
#include "app/expressions/ExpressionEngine.h"

using namespace hostapp;

namespace {

// Measures the expression engine on texts made from two layer names and nine suffixes. The
// benchmark describes a composition whose callbacks return constants, so the time goes to the
// engine and not to looking up a real project. One iteration evaluates the whole set, and the
// results are summed so that the work can't be optimised away.
std::vector<std::string> ControlNullTexts()
{
    const char* suffixes[] = {".transform.position[0] - thisComp.width/2", ".transform.position[1] - thisComp.height/2",
                              ".transform.position[2]", ".transform.xRotation", ".transform.yRotation",
                              ".transform.zRotation", ".transform.scale[0]", ".transform.scale[1]", ".transform.scale[2]"};
    std::vector<std::string> texts;
    for (const char* null : {"Morvix A Ctrl", "Morvix B Ctrl"})
        for (const char* suffix : suffixes) texts.push_back(std::string("thisComp.layer(\"") + null + "\")" + suffix);
    return texts;
}

void BM_ControlNullExpressions(benchmark::State& state)
{
    ExpressionEngine engine;
    ExpressionComp comp;
    comp.width = 1920;
    comp.height = 1080;
    comp.duration = 10;
    comp.frameDuration = 1.0 / 30;
    comp.findLayer = [](const std::string&) { return 0; };
    // The index follows the order of transformNames: 0 and 1, position and scale, get three
    // numbers, and the rotations get one. Reordering the names would break this test.
    comp.transform = [](int, int property) {
        return property < 2 ? ExpressionValue{{1060, 500, 0}, true} : ExpressionValue{{15}, false};
    };
    comp.transformNames = {"position", "scale", "xRotation", "yRotation", "zRotation"};
    const std::vector<std::string> texts = ControlNullTexts();
    double sum = 0;
    for (auto _ : state) {
        for (const std::string& text : texts) {
            ExpressionScope scope{0.5, ExpressionValue{{0}, false}, &comp, 1};
            sum += engine.Evaluate(text, scope, 0).numbers[0];
        }
    }
    benchmark::DoNotOptimize(sum);
    // The rate is inverted into seconds per expression: 100 iterations of 18 texts in 0.9 s give
    // 0.9 / 1800 = 0.0005.
    state.counters["s per expression"] =
        benchmark::Counter((double)state.iterations() * (double)texts.size(), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ControlNullExpressions)->Unit(benchmark::kMillisecond);

}  // namespace
