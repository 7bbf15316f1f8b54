/*
 * Checks how a particle moves and looks. Path holds the settings for one particle; Make derives
 * the frame values and the context from them, and PathPosition, MoveParticle and BuildTrail then
 * work on that context. The look functions take the settings directly. Random results are checked
 * by drawing the same ParticleRandom value from the same hash and salt, so the tests are
 * repeatable without fixed random numbers.
 */
#include <gtest/gtest.h>
#include <cmath>
#include "particles/Hash.h"
#include "particles/Motion.h"
#include "particles/ParticleLook.h"
#include "tests/TestSettings.h"

namespace {

const Point3 START{300.0f, 200.0f, -40.0f};
const Point3 END{1500.0f, 900.0f, 60.0f};

// Set the motion settings first, then call Make, then At: before Make the context is all zero.
struct Path {
    RenderSettings settings = DefaultTestSettings();
    FrameValues frame{};
    ParticleContext context{};
    uint32_t hash = ParticleHash(5u, 17u);

    void Make(const Point3& start = START, const Point3& end = END)
    {
        // The frame values have to come first, because the context is built from them.
        frame = MakeFrameValues(settings);
        context = MakeParticleContext(start, end, hash, frame, settings);
    }
    Point3 At(float t) const { return PathPosition(context, t); }
};

void ExpectNear(const Point3& p, const Point3& q, float tolerance)
{
    EXPECT_NEAR(p.x, q.x, tolerance);
    EXPECT_NEAR(p.y, q.y, tolerance);
    EXPECT_NEAR(p.z, q.z, tolerance);
}

Point3 Lerp(const Point3& a, const Point3& b, float t)
{
    return Point3{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
}

float Length(float x, float y, float z) { return std::sqrt(x * x + y * y + z * z); }

}  // namespace

TEST(MotionPath, LeavesFromStartArrivesAtEnd)
{
    // Each bend runs alone, scatter and swirl with both signs, then all together. -725 degrees
    // goes past two full turns, where a start or end that is out of step would show.
    const struct {
        float scatter, swirl, turbulence;
    } cases[] = {{0, 0, 0}, {2.0f, 0, 0}, {-1.0f, 0, 0}, {0, 360.0f, 0}, {0, -725.0f, 0}, {0, 0, 1.0f},
                 {1.3f, 200.0f, 0.7f}};
    for (const auto& c : cases) {
        Path path;
        path.settings.scatter = c.scatter;
        path.settings.swirl = c.swirl;
        path.settings.turbulenceAmount = c.turbulence;
        path.Make();
        ExpectNear(path.At(0.0f), START, 1e-3f);
        // sin(pi) in single precision is about -8.7e-8, not 0: a trace of the bend remains.
        ExpectNear(path.At(1.0f), END, 0.02f);
        // The straight line passes (900, 550) half way. A path with any bend has to miss that
        // point, or the end checks would also pass with the settings ignored.
        const Point3 mid = path.At(0.5f);
        if (c.scatter != 0 || c.swirl != 0 || c.turbulence != 0) {
            EXPECT_GT(std::fabs(mid.x - 900.0f) + std::fabs(mid.y - 550.0f), 1.0f) << c.scatter << c.swirl;
        }
    }
}

TEST(MotionPath, NoSwirlKeepsTheEndExactly)
{
    Path path;
    // Taking a value such as 1079.7 relative to the centre and back can change its last bits, so
    // the exact comparison below shows that without swirl the end is left untouched.
    const Point3 end{0.1f, 1079.7f, 3.0f};
    path.Make(START, end);
    EXPECT_EQ(path.context.endTurnedX, end.x);
    EXPECT_EQ(path.context.endTurnedY, end.y);
}

TEST(MotionPath, ScatterThrowsOutAndPullsIn)
{
    Path out;
    out.settings.scatter = 1.0f;
    out.Make();
    const Point3 straight = Lerp(START, END, 0.5f);
    const Point3 mid = out.At(0.5f);
    // Half way the bend is at its full strength, sin(pi / 2) = 1, so the offset from the straight
    // line is the whole scatter distance.
    const float expected = (out.context.scatterAmount + 0.4f) * 1920.0f;
    EXPECT_NEAR(Length(mid.x - straight.x, mid.y - straight.y, mid.z - straight.z), expected, 1e-2f);
    // Dividing the offset by its length leaves the direction, which has to be the particle's own
    // scatterDir.
    EXPECT_NEAR((mid.x - straight.x) / expected, out.context.scatterDir.x, 1e-5f);

    Path in;
    in.settings.scatter = -1.0f;
    in.Make();
    // At -1 the pull is complete half way: the particle sits on the centre at depth 0, wherever it
    // started.
    ExpectNear(in.At(0.5f), Point3{960.0f, 540.0f, 0.0f}, 1e-3f);
    const Point3 quarter = Lerp(START, END, 0.25f);
    // The pull follows sin(pi x t), about 0.707 here: x goes from 600 on the straight line to 600
    // + 360 x 0.707, about 854.6, and z from -15 to about -4.4.
    const float a = std::sin(3.14159265f * 0.25f);
    EXPECT_NEAR(in.At(0.25f).x, quarter.x + (960.0f - quarter.x) * a, 1e-3f);
    EXPECT_NEAR(in.At(0.25f).z, quarter.z * (1.0f - a), 1e-3f);
}

TEST(MotionPath, SwirlTurnsAboutTheCentre)
{
    Path path;
    path.settings.swirl = 360.0f;
    // With the same start and end, the swirl is the only thing that moves the particle.
    path.Make(START, START);
    // Half way through a full turn the particle sits opposite its place, through the centre.
    ExpectNear(path.At(0.5f), Point3{1920.0f - START.x, 1080.0f - START.y, START.z}, 0.01f);
    // A quarter turn takes an offset (x, y) from the centre to (-y, x): (-660, -340) becomes (340,
    // -660), which is the point (1300, -120).
    ExpectNear(path.At(0.25f), Point3{960.0f + (540.0f - START.y), 540.0f + (START.x - 960.0f), START.z}, 0.01f);
}

TEST(MotionStep, DirectionAndTrail)
{
    Path path;
    path.settings.shape = SHAPE_CURVE_LINE;
    path.settings.transform = 0.0f;
    path.Make();
    ParticleState p{};
    MoveParticle(path.context, path.settings, path.frame, 0.0f, ColorRgb{1, 1, 1}, ColorRgb{1, 1, 1}, path.hash, p);
    // The direction keeps its length and is not normalised: 1200 in x and 100 in z.
    EXPECT_EQ(p.dirX, END.x - START.x);
    EXPECT_EQ(p.dirZ, END.z - START.z);
    // Transform 0: the walk cannot start, so the trail is the particle and one point 4 x size behind it.
    ASSERT_EQ(p.trail.size(), 2u);
    const Point3& tail = p.trail[1];
    EXPECT_NEAR(Length(tail.x - p.x, tail.y - p.y, tail.z - p.z), 4.0f * p.size, 1e-3f);
    // The path runs towards larger x, so a point behind the particle has a smaller one.
    EXPECT_LT(tail.x, p.x);

    TrailPoints still;
    // Without a direction to follow, the trail falls back to pointing along negative x, 4 x 2 = 8
    // long.
    BuildTrail(path.context, START, Point3{0, 0, 0}, 2.0f, 0.0f, still);
    ASSERT_EQ(still.size(), 2u);
    EXPECT_EQ(still[1].x, START.x - 8.0f);
    EXPECT_EQ(still[1].y, START.y);

    // The same context with a plain line shape: no trail is built for it.
    path.settings.shape = SHAPE_LINE;
    ParticleState line{};
    MoveParticle(path.context, path.settings, path.frame, 0.0f, ColorRgb{1, 1, 1}, ColorRgb{1, 1, 1}, path.hash, line);
    EXPECT_TRUE(line.trail.empty());
}

TEST(MotionStep, TrailLengthIsBounded)
{
    // The expected lengths are 1, 16 and 160: the smallest size would give 0.4 and is raised to
    // the minimum of 1.
    for (float size : {0.1f, 4.0f, 40.0f}) {
        Path path;
        path.settings.swirl = 90.0f;
        path.Make();
        const Point3 position = path.At(0.7f);
        TrailPoints trail;
        BuildTrail(path.context, position, Point3{1, 0, 0}, size, 0.7f, trail);
        ASSERT_GE(trail.size(), 2u);
        // The particle's own position is point 0, so at most 64 points follow it.
        ASSERT_LE(trail.size(), 65u);
        EXPECT_EQ(trail[0].x, position.x);
        // Adding up the segments measures the trail along the bend; the straight distance between
        // its ends would come out shorter.
        float length = 0.0f;
        for (size_t i = 1; i < trail.size(); ++i)
            length += Length(trail[i].x - trail[i - 1].x, trail[i].y - trail[i - 1].y, trail[i].z - trail[i - 1].z);
        // The path is long, so the trail runs to its full length of max(4 x size, 1).
        EXPECT_NEAR(length, std::max(4.0f * size, 1.0f), 1e-3f * size + 1e-3f) << size;
    }
}

TEST(MotionLook, ColourModes)
{
    RenderSettings s = DefaultTestSettings();
    const ColorRgb a{0.2f, 0.4f, 0.6f}, b{0.6f, 0.0f, 1.0f};
    const uint32_t hash = ParticleHash(1u, 2u);
    // Mode 0 gives the same yellow as solid. Half way between the emitter colours, red is (0.2 +
    // 0.6) / 2 = 0.4. The last mode looks up the gradient at the particle's random value, so its
    // progress of 0 does not matter.
    const struct {
        int32_t mode;
        float progress;
        ColorRgb expected;
    } cases[] = {
        {COLOR_SOLID, 0.7f, {1.0f, 1.0f, 0.0f}},
        {0, 0.7f, {1.0f, 1.0f, 0.0f}},
        {COLOR_FROM_EMITTER, 0.5f, {0.4f, 0.2f, 0.8f}},
        {COLOR_OVER_LIFE, 0.5f, EvaluateGradient(s.gradient, 0.5f)},
        {COLOR_RANDOM_FROM_OVER_LIFE, 0.0f, EvaluateGradient(s.gradient, ParticleRandom(hash, SALT_GRADIENT_POSITION))},
    };
    for (const auto& c : cases) {
        s.colorMode = c.mode;
        const ColorRgb got = ParticleColor(s, c.progress, a, b, hash);
        EXPECT_FLOAT_EQ(got.r, c.expected.r) << c.mode;
        EXPECT_FLOAT_EQ(got.g, c.expected.g) << c.mode;
        EXPECT_FLOAT_EQ(got.b, c.expected.b) << c.mode;
    }
    s.colorMode = COLOR_SOLID;
    // Emptying the gradient alone turns the solid colour from yellow to white, so solid reads the
    // gradient too, and white is what is left when it has no entries. This stays last because it
    // alters the shared settings.
    s.gradient.count = 0;
    const ColorRgb white = ParticleColor(s, 0.5f, a, b, hash);
    EXPECT_EQ(white.r + white.g + white.b, 3.0f);
}

TEST(MotionLook, HueVariation)
{
    // The shift is (2 x random - 1) x amount x 360 degrees: amount 1 and random 0.75 give 0.5 x
    // 360 = 180. Only the hue turns, so the largest and smallest channel values stay the same.
    const struct {
        ColorRgb in;
        float amount, random;
        ColorRgb out;
    } cases[] = {
        {{1.0f, 0.0f, 0.0f}, 1.0f, 0.75f, {0.0f, 1.0f, 1.0f}},  // +180 degrees
        {{1.0f, 0.0f, 0.0f}, 1.0f, 0.5f, {1.0f, 0.0f, 0.0f}},   // no shift
        {{1.0f, 0.0f, 0.0f}, 0.5f, 0.0f, {0.0f, 1.0f, 1.0f}},   // -180 degrees
        {{0.8f, 0.4f, 0.4f}, 1.0f, 0.5f + 1.0f / 6.0f, {0.4f, 0.8f, 0.4f}},  // +120 degrees
        {{0.3f, 0.3f, 0.3f}, 1.0f, 0.9f, {0.3f, 0.3f, 0.3f}},   // grey keeps its value
    };
    for (const auto& c : cases) {
        const ColorRgb got = VaryHue(c.in, c.amount, c.random);
        EXPECT_NEAR(got.r, c.out.r, 1e-4f);
        EXPECT_NEAR(got.g, c.out.g, 1e-4f);
        EXPECT_NEAR(got.b, c.out.b, 1e-4f);
    }
    // At 0 % the colour is left exactly as the mode gave it.
    Path path;
    path.settings.colorMode = COLOR_FROM_EMITTER;
    path.Make();
    ParticleState p{};
    // Both emitter colours are equal, so mixing them cannot change the value and only the hue step
    // could.
    MoveParticle(path.context, path.settings, path.frame, 0.0f, ColorRgb{0.123f, 0.456f, 0.789f},
                 ColorRgb{0.123f, 0.456f, 0.789f}, path.hash, p);
    // Compared exactly: a trip to hue and back could round these values, so a zero variation has
    // to skip it.
    EXPECT_EQ(p.red, 0.123f);
    EXPECT_EQ(p.blue, 0.789f);
}

TEST(MotionLook, OpacitySizeWidthRotation)
{
    RenderSettings s = DefaultTestSettings();
    s.sizeVariation = 0.0f;
    const uint32_t hash = ParticleHash(9u, 4u);
    EXPECT_FLOAT_EQ(ParticleOpacity(s, 0.3f, 1.0f, hash), 0.8f);
    // The third argument scales the opacity: 0.8 x 0.5 = 0.4. Above 1 the result is clamped, as
    // the next check shows.
    EXPECT_FLOAT_EQ(ParticleOpacity(s, 0.3f, 0.5f, hash), 0.4f);
    s.opacity = 3.0f;
    EXPECT_EQ(ParticleOpacity(s, 0.3f, 1.0f, hash), 1.0f);
    s.opacity = 1.0f;
    s.opacityVariation = 1.0f;
    // Variation only takes away from the opacity, so it cannot push a particle above the set
    // value.
    EXPECT_FLOAT_EQ(ParticleOpacity(s, 0.3f, 1.0f, hash), 1.0f - ParticleRandom(hash, SALT_OPACITY));

    EXPECT_EQ(ParticleSize(s, 0.5f, hash), 4.0f);
    s.size = 0.5f;
    s.sizeVariation = 1.0f;
    s.lineWidth = 0.6f;
    s.lineWidthVariation = 1.0f;
    // Full variation scales the line width by 0 to 2, so 0.6 could shrink to nothing; over 200
    // different hashes neither result may drop below 0.5.
    for (uint32_t i = 0; i < 200; ++i) {
        const uint32_t h = ParticleHash(9u, i);
        EXPECT_GE(ParticleSize(s, 0.5f, h), 0.5f);
        EXPECT_GE(ParticleLineWidth(s, h), 0.5f);
    }
    s.scaleOverLife.count = 0;  // an emptied curve gives every particle the minimum size
    s.size = 10.0f;
    EXPECT_EQ(ParticleSize(s, 0.5f, hash), 0.5f);
    s.lineWidth = 2.0f;
    s.lineWidthVariation = 0.5f;
    // Half variation keeps the factor between 0.5 and 1.5, so the width lies between 1 and 3 and
    // the minimum plays no part.
    EXPECT_FLOAT_EQ(ParticleLineWidth(s, hash), 2.0f * (1.0f + (2.0f * ParticleRandom(hash, SALT_LINE_WIDTH) - 1.0f) * 0.5f));

    s.rotation[2] = 30.0f;
    s.spin[2] = 360.0f;
    s.rotationVariation[0] = 10.0f;
    const Point3 r = ParticleRotation(s, 0.5f, hash);
    // The fixed angle plus the spin over the elapsed progress: 30 + 360 x 0.5 = 210 degrees.
    EXPECT_EQ(r.z, 210.0f);
    EXPECT_NEAR(r.x, 0.0f, 10.0f);
    EXPECT_FLOAT_EQ(r.x, (2.0f * ParticleRandom(hash, SALT_ROTATION_X) - 1.0f) * 10.0f);
}
