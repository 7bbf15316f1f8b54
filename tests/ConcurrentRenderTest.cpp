#include <gtest/gtest.h>
#include <cstring>
#include <memory>
#include <thread>
#include "app/project/ProjectSession.h"
#include "app/output/RenderHost.h"
#include "tests/ProjectFixture.h"

using namespace hostapp;

namespace {

// Particles from a small image onto a solid through swirl and turbulence, in motion: each
// frame differs and runs every stage of the render.
constexpr const char* PROJECT = R"json({"composition": {"width": 64, "height": 48, "frameRate": 30, "duration": 0.2},
  "layers": [
    {"name": "A", "solid": [1, 0.6, 0.2, 1], "width": 24, "height": 16},
    {"name": "B", "solid": [0.2, 0.6, 1, 1], "width": 40, "height": 30}],
  "effect": {"params": {"Source Layer (A)": "A", "Target Layer (B)": "B",
    "Transform": {"keys": [[0, 10], [0.2, 90]]},
    "Swirl Angle": 60, "Turbulence/Amount": 30, "Density": 400, "Size": 2.5}}})json";

// One host of the plug-in with the project bound, as a host gives each render thread.
struct Renderer {
    Host host;
    std::unique_ptr<ProjectSession> session;

    explicit Renderer(const std::string& project)
    {
        StartTestPlugin(host);
        session = std::make_unique<ProjectSession>(host, LoadProject(project), std::vector<ParamOverride>{});
        PrepareRenderHost(*session);
    }
    std::vector<unsigned char> Frame(A_long frame)
    {
        const OutputWorld out = RenderProjectFrame(*session, frame, RenderOptions{PixelFormatForDepth(32), Downsample{1, 1}});
        std::vector<unsigned char> bytes(out.storage.size() * sizeof(float));
        std::memcpy(bytes.data(), out.storage.data(), bytes.size());
        return bytes;
    }
};

}  // namespace

// A host rendering several frames at once calls the entry point from several threads; each
// frame must come out as it does alone, whatever the others are doing.
TEST(ConcurrentRender, FramesRenderedAtOnceMatchFramesRenderedOneAtATime)
{
    ProjectFolder folder;
    const std::string project = folder.Write("p.json", PROJECT);
    const A_long frames[] = {0, 3, 5, 3};  // one frame twice: the same work at the same moment

    std::vector<std::vector<unsigned char>> alone;
    {
        Renderer renderer(project);
        for (A_long frame : frames) alone.push_back(renderer.Frame(frame));
    }
    ASSERT_NE(alone[0], alone[1]) << "the frames must differ for the comparison to mean anything";

    std::vector<std::unique_ptr<Renderer>> renderers;
    for (size_t i = 0; i < std::size(frames); ++i) renderers.push_back(std::make_unique<Renderer>(project));
    std::vector<std::vector<unsigned char>> together(std::size(frames));
    std::vector<std::string> failures(std::size(frames));
    std::vector<std::thread> threads;
    for (size_t i = 0; i < std::size(frames); ++i)
        threads.emplace_back([&, i] {
            try {
                together[i] = renderers[i]->Frame(frames[i]);
            } catch (const std::exception& error) {
                failures[i] = error.what();
            }
        });
    for (std::thread& thread : threads) thread.join();
    for (size_t i = 0; i < std::size(frames); ++i) {
        EXPECT_EQ(failures[i], "") << "frame " << frames[i];
        EXPECT_TRUE(together[i] == alone[i]) << "frame " << frames[i] << " differs when rendered beside others";
    }
}
