/*
 * Builds particles from small in-memory layers and checks their positions, colours, sizes and
 * trails against values worked out by hand. Scene holds the two optional layers and the settings,
 * and its Build passes them to BuildParticlesFromLayers, so a typical test fills layers, changes a
 * few settings and builds. One test goes through BuildParticles and a counting host instead and
 * compares the outcome with Scene's. SolidFade is checked alone, without layers.
 */
#include <gtest/gtest.h>
#include <omp.h>
#include <cmath>
#include <cstring>
#include "particles/BuildParticles.h"
#include "particles/FrameValues.h"
#include "tests/FineGrain.h"
#include "tests/LayerHost.h"
#include "tests/TestLayer.h"
#include "tests/TestSettings.h"

namespace {

constexpr PF_PixelFormat FLOAT_PIXELS = PF_PixelFormat_ARGB128;

// Layers A and B of a build; either may be left out.
struct Scene {
    // Not owned: the layers have to stay alive until the last Build.
    const TestLayer* a = nullptr;
    const TestLayer* b = nullptr;
    // These describe a 1920 x 1080 frame, which is where the centre of 960, 540 in the tests below
    // comes from.
    RenderSettings settings = DefaultTestSettings();

    std::vector<ParticleState> Build() const
    {
        std::vector<ParticleState> particles;
        // A takes the first slot and B the third; a null pointer becomes NO_LAYER, the same value
        // the two unused slots hold.
        BuildParticlesFromLayers(particles, settings, EmitterLayers{a ? a->View() : NO_LAYER, NO_LAYER,
                                                                    b ? b->View() : NO_LAYER});
        return particles;
    }
};

float Distance(const ParticleState& a, const ParticleState& b)
{
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

}  // namespace

TEST(ParticlesBuild, TravelsFromAToB)
{
    // Both layers are centred on the frame: A's left edge is 960 - 20 / 2 = 950, and the last of
    // its 20 columns is 969.
    TestLayer a(FLOAT_PIXELS, 20, 10), b(FLOAT_PIXELS, 4, 4);
    a.Fill(PixelValue{1.0f, 1.0f, 0.0f, 0.0f});
    b.Fill(PixelValue{1.0f, 0.0f, 0.0f, 1.0f});
    Scene scene;
    scene.a = &a;
    scene.b = &b;
    scene.settings.density = 500;
    // Without variation the particles keep the base size, so it can be compared exactly below.
    scene.settings.sizeVariation = 0.0f;
    // The values outside 0 to 1 have to land on the same ends as 0 and 1 themselves.
    for (float transform : {-0.5f, 0.0f, 1.0f, 1.5f}) {
        scene.settings.transform = transform;
        const std::vector<ParticleState> particles = scene.Build();
        ASSERT_EQ(particles.size(), 500u);
        const bool atA = transform <= 0.0f;
        for (const ParticleState& p : particles) {
            // A spans x 950 to 969, y 535 to 544; B x 958 to 961, y 538 to 541; depth within 50 either way.
            EXPECT_GE(p.x, atA ? 950.0f : 958.0f);
            EXPECT_LE(p.x, atA ? 969.0f : 961.0f);
            EXPECT_GE(p.y, atA ? 535.0f : 538.0f);
            EXPECT_LE(p.y, atA ? 544.0f : 541.0f);
            EXPECT_LE(std::fabs(p.z), 50.0f);
            EXPECT_EQ(p.red, atA ? 1.0f : 0.0f);
            EXPECT_EQ(p.blue, atA ? 0.0f : 1.0f);
            EXPECT_EQ(p.size, 4.0f * 1.0f);  // the default "Scale over Life" is flat at 1
            EXPECT_FLOAT_EQ(p.opacity, 0.8f);
            EXPECT_EQ(p.birthTime, 0.0f);
            EXPECT_TRUE(p.trail.empty());
        }
    }
}

TEST(ParticlesBuild, CountIsClamped)
{
    TestLayer a(FLOAT_PIXELS, 2, 2);
    a.Fill(PixelValue{1.0f, 1.0f, 1.0f, 1.0f});
    Scene scene;
    scene.a = &a;
    // The count is held between 1 and 200000, so 0 is raised to 1 and 900000 is cut, while 7 and
    // the limit itself pass unchanged.
    for (auto [density, expected] : {std::pair{0, 1}, {7, 7}, {200000, 200000}, {900000, 200000}}) {
        scene.settings.density = density;
        EXPECT_EQ(scene.Build().size(), (size_t)expected) << density;
    }
}

// The host's step checks A and B out, builds from them, and checks them in, with or without samples.
TEST(ParticlesBuild, BuildsFromTheLayersTheHostLends)
{
    TestLayer a(FLOAT_PIXELS, 6, 5), b(FLOAT_PIXELS, 3, 3);
    a.Fill(PixelValue{1.0f, 0.3f, 0.6f, 0.9f});
    b.Fill(PixelValue{0.7f, 0.1f, 0.2f, 0.3f});
    Scene scene;
    scene.settings.density = 300;
    scene.settings.transform = 0.4f;
    for (bool withLayers : {true, false}) {
        LayerHost layers;
        if (withLayers) {
            layers.layers[PARAM_SOURCE_LAYER] = a.def;
            layers.layers[PARAM_TARGET_LAYER] = b.def;
            scene.a = &a;
            scene.b = &b;
        }
        TestParams params;
        std::vector<ParticleState> particles;
        {
            // The host is current only while the build runs; its ledger is read after this scope
            // has closed.
            hostapp::CurrentHostScope current(layers.host);
            BuildParticles(particles, scene.settings, &layers.in_data, params.data(), FLOAT_PIXELS);
        }
        // Two in both rounds: a parameter with no layer behind it is still checked out and so
        // needs its check-in.
        EXPECT_EQ(layers.host.ledger.checkouts, 2);
        EXPECT_TRUE(layers.Balanced());
        // The scene keeps its layer pointers from the first round, so the result without layers is
        // written as an empty vector instead of being built.
        const std::vector<ParticleState> expected = withLayers ? scene.Build() : std::vector<ParticleState>{};
        ASSERT_EQ(particles.size(), expected.size());
        for (size_t i = 0; i < particles.size(); ++i) {
            EXPECT_EQ(particles[i].x, expected[i].x) << i;
            EXPECT_EQ(particles[i].red, expected[i].red) << i;
        }
    }
}

TEST(ParticlesBuild, NoSampleNoParticle)
{
    // Left unfilled: the test relies on a new layer being fully transparent.
    TestLayer transparent(FLOAT_PIXELS, 5, 5);
    Scene scene;
    scene.a = scene.b = &transparent;
    EXPECT_TRUE(scene.Build().empty());
}

TEST(ParticlesBuild, LoneSourceBurstsOntoASphere)
{
    TestLayer a(FLOAT_PIXELS, 30, 30);
    a.Fill(PixelValue{1.0f, 0.5f, 0.5f, 0.5f});
    Scene scene;
    scene.a = &a;
    scene.settings.density = 2000;
    // Both builds use the same seed and density, so index i is the same particle at its start and
    // at its end.
    const std::vector<ParticleState> starts = scene.Build();
    scene.settings.transform = 1.0f;
    const std::vector<ParticleState> ends = scene.Build();
    // If there were no particles, these starting values would remain and fail the last two checks.
    float nearest = 1e9f, farthest = 0.0f;
    for (size_t i = 0; i < starts.size(); ++i) {
        const float d = Distance(starts[i], ends[i]);
        nearest = std::min(nearest, d);
        farthest = std::max(farthest, d);
    }
    // Radii from 0.3 to 1 times a quarter of 1920.
    EXPECT_GE(nearest, 0.3f * 480.0f - 0.01f);
    EXPECT_LE(farthest, 480.0f + 0.01f);
    // The outer bounds would also hold if all particles flew equally far. These two ask for a real
    // spread, with one particle below 168 and one above 456.
    EXPECT_LT(nearest, 0.35f * 480.0f);
    EXPECT_GT(farthest, 0.95f * 480.0f);
}

TEST(ParticlesBuild, LoneTargetGathersIntoB)
{
    TestLayer b(FLOAT_PIXELS, 4, 4);
    b.Fill(PixelValue{1.0f, 0.0f, 1.0f, 0.0f});
    Scene scene;
    scene.b = &b;
    scene.settings.density = 300;
    scene.settings.transform = 1.0f;
    for (const ParticleState& p : scene.Build()) {
        EXPECT_GE(p.x, 958.0f);
        EXPECT_LE(p.x, 961.0f);
        EXPECT_EQ(p.green, 1.0f);
    }
    // At this end the particles are far from B, whose own pixels lie at most 2 from the centre in
    // x and in y.
    scene.settings.transform = 0.0f;
    for (const ParticleState& p : scene.Build()) EXPECT_GT(std::hypot(p.x - 960.0f, p.y - 540.0f, p.z), 100.0f);
}

// With From Emitter colours, a grey source v and a black target, red = v (1 - p) reveals the progress p.
TEST(ParticlesBuild, StaggerDelaysByTheChannel)
{
    // The cases fit p = (T - delay) / (1 - |stagger|), held to 0 to 1, with delay = |stagger| v.
    // For the fifth, the delay is 0.5 x (1 - 0.8) = 0.1, so p = 0.4 / 0.5 = 0.8. At a stagger of 1
    // the stretch is 0 and the progress becomes a step.
    const struct {
        float stagger;
        // 1 takes the delay from the source's pixel, 2 from the target's.
        int32_t from;
        float transform, grey, progress;
    } cases[] = {
        {0.0f, 1, 0.3f, 0.5f, 0.3f},    // no stagger: p = T
        {1.0f, 1, 0.2f, 0.25f, 0.0f},   // 100 %: still at the start below v
        {1.0f, 1, 0.3f, 0.25f, 1.0f},   // and at the end from v on
        {0.5f, 1, 0.5f, 0.5f, 0.5f},    // delay 0.25 over a stretch of 0.5
        {-0.5f, 1, 0.5f, 0.8f, 0.8f},   // negative: the delay uses 1 - v
        {0.5f, 2, 0.25f, 0.5f, 0.5f},   // from the black target: no delay
    };
    for (const auto& c : cases) {
        // With one pixel per layer, all ten particles share a colour and a delay, so one expected
        // value fits them all.
        TestLayer a(FLOAT_PIXELS, 1, 1), b(FLOAT_PIXELS, 1, 1);
        a.Set(0, 0, PixelValue{1.0f, c.grey, c.grey, c.grey});
        b.Set(0, 0, PixelValue{1.0f, 0.0f, 0.0f, 0.0f});
        Scene scene;
        scene.a = &a;
        scene.b = &b;
        scene.settings.density = 10;
        scene.settings.stagger = c.stagger;
        scene.settings.staggerFrom = c.from;
        scene.settings.transform = c.transform;
        for (const ParticleState& p : scene.Build())
            EXPECT_NEAR(p.red, c.grey * (1.0f - c.progress), 1e-5f) << c.stagger << " at " << c.transform;
    }
}

TEST(ParticlesBuild, SolidFadeRamps)
{
    // The value rises over the first part of the transform and falls over the last: 0.075 / 0.15 =
    // 0.5. It is 1 throughout when show is false, and at 0 when the fade is as small as 0.0005,
    // where no ramp applies. A fade of 0.8 counts as 0.5, hence 0.25 / 0.5 = 0.5.
    const struct {
        bool show;
        float fade, transform, expected;
    } cases[] = {
        {true, 0.15f, 0.0f, 0.0f},   {true, 0.15f, 0.075f, 0.5f}, {true, 0.15f, 0.15f, 1.0f},
        {true, 0.15f, 0.85f, 1.0f},  {true, 0.15f, 1.0f, 0.0f},   {false, 0.15f, 0.0f, 1.0f},
        {true, 0.0005f, 0.0f, 1.0f}, {true, 0.8f, 0.25f, 0.5f},  // capped at 0.5
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(SolidFade(c.show, c.fade, c.transform), c.expected) << c.fade << " at " << c.transform;
}

TEST(ParticlesBuild, SameRecordsWhateverTheThreadCount)
{
    const FineGrain fine;
    TestLayer a(FLOAT_PIXELS, 64, 48), b(FLOAT_PIXELS, 40, 40);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) a.Set(x, y, PixelValue{1.0f, x / 64.0f, y / 48.0f, 0.5f});
    // B's alpha runs from 0 in one corner to 78 / 80 in the opposite one, so the input has both
    // empty and partly covered pixels.
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) b.Set(x, y, PixelValue{(x + y) / 80.0f, 0.2f, x / 40.0f, y / 40.0f});
    Scene scene;
    scene.a = &a;
    scene.b = &b;
    // Many effects are on at once, which gives a dependence on thread or order many fields to show
    // in.
    RenderSettings& s = scene.settings;
    s.density = 5000;
    s.transform = 0.6f;
    s.scatter = 0.4f;
    s.swirl = 120.0f;
    s.stagger = 0.3f;
    s.variationA = 0.7f;
    s.variationB = -0.5f;
    s.hueVariation = 0.5f;
    s.turbulenceAmount = 0.5f;
    s.shape = SHAPE_CURVE_LINE;
    s.seed = 42;

    const int saved = omp_get_max_threads();
    std::vector<std::vector<ParticleState>> builds;
    for (int threads : {1, 3, 8}) {
        omp_set_num_threads(threads);
        builds.push_back(scene.Build());
    }
    // Restored before the checks, because a failing ASSERT leaves the test at once and would carry
    // 8 threads into the tests after it.
    omp_set_num_threads(saved);
    // Every float field, x to frameRandom; the padding before the trail is not part of the record.
    const size_t scalarBytes = offsetof(ParticleState, frameRandom) + sizeof(float);
    for (size_t k = 1; k < builds.size(); ++k) {
        ASSERT_EQ(builds[k].size(), builds[0].size());
        for (size_t i = 0; i < builds[0].size(); ++i) {
            const ParticleState& p = builds[0][i];
            const ParticleState& q = builds[k][i];
            // Bytes are stricter than values here: 0 and -0 count as different.
            ASSERT_EQ(std::memcmp(&p, &q, scalarBytes), 0) << "record " << i;
            ASSERT_EQ(p.trail.size(), q.trail.size()) << "record " << i;
            ASSERT_EQ(std::memcmp(p.trail.data(), q.trail.data(), p.trail.size() * sizeof(Point3)), 0) << i;
        }
    }
    // Had the trails all been empty, the comparison above would have said nothing about them.
    EXPECT_GE(builds[0][0].trail.size(), 2u);
}
