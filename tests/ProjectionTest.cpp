/*
 * Checks the step from simulated particles to screen-space draw records, with the effect's own
 * perspective and through a host camera, and the matrix inversion the camera view is built with.
 * Small builders supply a full HD frame, a visible particle and a camera, and most tests push one
 * particle through ProjectOne and compare with values worked out by hand. Two tests run the
 * projection with several OpenMP thread counts and require the same order or the same bytes. Since
 * that count is process-wide state, they save it first and put it back at the end.
 */
#include <gtest/gtest.h>
#include <omp.h>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <iterator>
#include <limits>
#include "params/ScreenPoint.h"
#include "render/CameraMatrix.h"
#include "render/DepthOrder.h"
#include "render/Projection.h"
#include "tests/FineGrain.h"

namespace {

// Half the frame width over the tangent of half the view angle: the distance at which 1920 pixels
// fill 40 degrees. A particle at depth z is scaled by FOCAL_40 / (FOCAL_40 + z), so z = 0 keeps
// its size and z = FOCAL_40 halves it.
const float FOCAL_40 = 960.0f / std::tan(20.0f * 0.017453292f);  // about 2637.6

// The other settings start at zero, so face camera, auto-orient and depth of field are off until a
// test turns them on. The downsample factors are 1, which keeps the expected coordinates in
// full-resolution pixels.
RenderSettings Frame(float viewAngle = 40.0f)
{
    RenderSettings s{};
    s.fullWidth = 1920;
    s.fullHeight = 1080;
    s.viewAngle = viewAngle;
    s.downsampleX = s.downsampleY = 1.0f;
    return s;
}

// Size and opacity are large enough to keep the particle from being dropped; rotation and
// direction stay zero and the trail empty.
ParticleState State(float x, float y, float z, float size = 4.0f)
{
    ParticleState p{};
    p.x = x;
    p.y = y;
    p.z = z;
    p.size = size;
    p.lineWidth = 2.0f;
    p.opacity = 1.0f;
    return p;
}

// A camera in front of the frame's centre looking down +z; with the plane distance equal
// to the effect's own focal length it reproduces the no-camera picture at depth 0.
CameraView Camera(const double rotation[3][3] = nullptr)
{
    CameraView c{};
    c.hasCamera = true;
    // The camera's placement in the world, with its axes in the first three rows and its position
    // in the last, so points multiply from the left as row vectors. At z = -FOCAL_40 it sees the
    // plane z = 0 at depth FOCAL_40, where the scale is 1.
    double m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {960, 540, -FOCAL_40, 1}};
    if (rotation)
        for (int r = 0; r < 3; ++r)
            for (int k = 0; k < 3; ++k) m[r][k] = rotation[r][k];
    // The view matrix maps world to camera space, which is the inverse of the placement. A
    // rotation must be written into m before this.
    InvertMatrix4(m, c.viewMatrix);
    c.imagePlaneDistance = FOCAL_40;
    c.centerX = 960.0f;
    c.centerY = 540.0f;
    return c;
}

// Projects a single particle that is expected to stay visible. If it was dropped, the check fails
// and a blank record is returned, so the caller does not index an empty list. EXPECT is used
// because ASSERT cannot return from a function that has a result.
DrawParticle ProjectOne(const ParticleState& p, const CameraView& camera, const RenderSettings& s)
{
    const std::vector<DrawParticle> out = ProjectVisible({p}, camera, s);
    EXPECT_EQ(out.size(), 1u);
    return out.empty() ? DrawParticle{} : out[0];
}

}  // namespace

TEST(Projection, OwnPerspective)
{
    const CameraView none{};
    const RenderSettings s = Frame();
    DrawParticle q = ProjectOne(State(100, 200, 0), none, s);
    EXPECT_FLOAT_EQ(q.sx, 100.0f);
    EXPECT_FLOAT_EQ(q.sy, 200.0f);
    EXPECT_FLOAT_EQ(q.size, 4.0f);
    EXPECT_EQ(q.spriteIndex, -1);
    // The scale is F / (F + F) = 0.5, so size 4 becomes 2 and x moves from 960 left of the centre
    // to 480 left of it. Without a camera the depth is z itself.
    q = ProjectOne(State(0, 0, FOCAL_40), none, s);  // half size, halfway to the centre
    EXPECT_NEAR(FOCAL_40, 2637.6f, 0.05f);
    EXPECT_FLOAT_EQ(q.size, 2.0f);
    EXPECT_FLOAT_EQ(q.sx, 480.0f);
    EXPECT_FLOAT_EQ(q.depth, FOCAL_40);
    // This z lies beyond the eye, where the plain formula would turn negative. The scale is held
    // at 20 instead: 4 * 20 = 80, and the offset of 10 from the centre becomes 200.
    q = ProjectOne(State(970, 540, -10000), none, s);  // in front: at most 20 times larger
    EXPECT_FLOAT_EQ(q.size, 80.0f);
    EXPECT_FLOAT_EQ(q.sx, 960.0f + 200.0f);
    // A view angle this small switches perspective off, so position and size come through unscaled
    // and can be compared exactly.
    q = ProjectOne(State(5, 7, 5000), none, Frame(0.4f));  // orthographic
    EXPECT_EQ(q.sx, 5.0f);
    EXPECT_EQ(q.size, 4.0f);
    EXPECT_EQ(q.depth, 5000.0f);
}

TEST(Projection, InvisibleParticlesAreDropped)
{
    ParticleState faint = State(0, 0, 0);
    faint.opacity = 0.001f;
    const ParticleState tiny = State(0, 0, 0, 0.1f);
    // Opacity 0.001 and size 0.1 are each enough to drop a particle. The survivor is recognised by
    // its x of 1.
    const std::vector<DrawParticle> out = ProjectVisible({faint, tiny, State(1, 1, 0)}, CameraView{}, Frame());
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].sx, 1.0f);
}

// Every third particle too faint to see: the visible ones keep their order however the
// particles are split among workers.
TEST(Projection, VisibleParticlesKeepTheirOrderForAnyThreadCount)
{
    const FineGrain fine;
    std::vector<ParticleState> particles;
    for (int i = 0; i < 1000; ++i) {
        particles.push_back(State((float)i, 2.0f * (float)i, 0));
        if (i % 3 == 0) particles.back().opacity = 0.0f;
    }
    const int saved = omp_get_max_threads();
    for (int threads : {1, 2, 7, 16}) {
        omp_set_num_threads(threads);
        const std::vector<DrawParticle> out = ProjectVisible(particles, CameraView{}, Frame());
        ASSERT_EQ(out.size(), 666u) << threads;
        // The indices 0, 3, 6 and so on up to 999 are dropped, 334 in all, which leaves 666. The
        // survivors come in pairs: k = 0, 1, 2, 3 gives 1, 2, 4, 5, and the last, k = 665, gives
        // 332 * 3 + 1 + 1 = 998.
        for (size_t k = 0; k < out.size(); ++k) ASSERT_EQ(out[k].sx, (float)(k / 2 * 3 + k % 2 + 1)) << threads;
    }
    omp_set_num_threads(saved);
}

// Records equal bit for bit, trails too.
static void ExpectSameRecords(const std::vector<DrawParticle>& got, const std::vector<DrawParticle>& want, const char* name)
{
    ASSERT_EQ(got.size(), want.size()) << name;
    for (size_t k = 0; k < got.size(); ++k) {
        // Compares raw bytes up to the trail, because a NaN depth would not equal itself with ==.
        // The trail is a vector whose pointer differs between two lists, so it must stay out of
        // this comparison.
        ASSERT_EQ(std::memcmp(&got[k], &want[k], offsetof(DrawParticle, trail)), 0) << name << ", record " << k;
        ASSERT_EQ(std::memcmp(&got[k].cocRadius, &want[k].cocRadius, sizeof(float)), 0) << name << ", record " << k;
        // The sizes must match before the points are compared, since the next check reads as many
        // points from want as got holds.
        ASSERT_EQ(got[k].trail.size(), want[k].trail.size()) << name << ", record " << k;
        ASSERT_EQ(std::memcmp(got[k].trail.data(), want[k].trail.data(), got[k].trail.size() * sizeof(Point2)), 0)
            << name << ", record " << k;
    }
}

// The list made straight in drawing order is the one projection and then ordering give: with
// ties, NaN depths (seen orthographically, where depth is z), dropped particles and trails.
TEST(Projection, InDrawingOrderIsProjectionThenOrdering)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float depths[] = {3, -5, 0, 3, nan, 12, -0.0f, 3, 7.5f, -5, 1e30f};
    std::vector<ParticleState> particles;
    for (int i = 0; i < 3000; ++i) {
        // 7 and 11 have no common factor, so stepping by 7 visits all eleven depths in a scrambled
        // order. Repeated values such as 3 and -5 then create ties between particles far apart in
        // the list.
        const float z = depths[(size_t)(i * 7) % std::size(depths)];
        // Every fifth particle is moved 3000 nearer. The camera stands at about z = -2637.6, so
        // ordinary depths then fall behind it.
        particles.push_back(State((float)(i % 97) * 20.0f, (float)(i / 97) * 30.0f, z - (i % 5 == 0 ? 3000.0f : 0.0f)));
        particles.back().opacity = i % 11 == 0 ? 0.0f : 1.0f;  // dropped
        // The index goes into the trail, so two tied records that were swapped can be told apart.
        particles.back().trail = {{(float)i, 1, z}, {(float)i, 2, z + 1}};
    }
    const FineGrain fine;
    const struct {
        const char* name;
        CameraView camera;
        RenderSettings settings;
    } cases[] = {
        {"orthographic", CameraView{}, Frame(0.4f)},
        {"own perspective", CameraView{}, Frame()},
        {"camera, some behind it", Camera(), Frame()},
    };
    const int saved = omp_get_max_threads();
    for (const auto& c : cases) {
        omp_set_num_threads(1);
        // The reference list is projected and then ordered on one thread; the combined function
        // has to match it for each thread count, including 1.
        std::vector<DrawParticle> want = ProjectVisible(particles, c.camera, c.settings);
        OrderByDepth(want);
        for (int threads : {1, 2, 5}) {
            omp_set_num_threads(threads);
            ExpectSameRecords(ProjectInDrawingOrder(particles, c.camera, c.settings), want, c.name);
        }
    }
    omp_set_num_threads(saved);
}

TEST(Projection, CameraDropsParticlesTooNearAndHoldsTrailPoints)
{
    const CameraView camera = Camera();
    const RenderSettings s = Frame();
    // The picture matches the one without a camera, but the depth is now measured from the camera:
    // FOCAL_40 for a particle at z = 0, not 0.
    DrawParticle q = ProjectOne(State(100, 200, 0), camera, s);  // same as without a camera
    EXPECT_NEAR(q.sx, 100.0f, 1e-3f);
    EXPECT_NEAR(q.size, 4.0f, 1e-5f);
    EXPECT_NEAR(q.depth, FOCAL_40, 1e-3f);
    const float nearZ = 0.05f - FOCAL_40;  // 0.05 pixels in front of the camera
    EXPECT_TRUE(ProjectVisible({State(0, 0, nearZ)}, camera, s).empty());
    ParticleState p = State(970, 540, 0);
    // The particle itself is at a normal depth and stays; only its second trail point is too near.
    // That point is kept with its depth held at 0.1, so its offset of 10 grows to 10 * 2637.6 /
    // 0.1, about 263,760 pixels. Dropping it would change the trail's length.
    p.trail = {{970, 540, 0}, {970, 540, nearZ}};
    q = ProjectOne(p, camera, s);
    ASSERT_EQ(q.trail.size(), 2u);
    EXPECT_NEAR(q.trail[0].x, 970.0f, 1e-3f);
    EXPECT_NEAR(q.trail[1].x, 960.0f + 10.0f * FOCAL_40 / 0.1f, 50.0f);
}

TEST(Projection, OrientationThroughTheCamera)
{
    const RenderSettings s = Frame();
    ParticleState p = State(960, 540, 0);
    // An unrotated camera gives the particle's own angles back.
    const float angles[][3] = {{30, -20, 45}, {-170, 80, 10}, {0, 0, -135}};
    for (const auto& a : angles) {
        p.rotX = a[0];
        p.rotY = a[1];
        p.rotZ = a[2];
        const DrawParticle q = ProjectOne(p, Camera(), s);
        EXPECT_NEAR(q.rotX, a[0], 1e-3f);
        EXPECT_NEAR(q.rotY, a[1], 1e-3f);
        EXPECT_NEAR(q.rotZ, a[2], 1e-3f);
    }
    // At rotY 90 the turn about z folds into x.
    p.rotX = 30.0f;
    p.rotY = 90.0f;
    p.rotZ = 20.0f;
    DrawParticle q = ProjectOne(p, Camera(), s);
    // With rotY at 90 the x and z axes line up and only the difference of the two turns matters:
    // 30 - 20 = 10 goes to rotX, and rotZ is set to exactly 0.
    EXPECT_EQ(q.rotZ, 0.0f);
    EXPECT_NEAR(q.rotY, 90.0f, 1e-2f);
    EXPECT_NEAR(q.rotX, 10.0f, 1e-2f);
    // "Face Camera" with a camera turned 30 degrees about y: only rotZ remains.
    const double c = std::cos(0.5236), sn = std::sin(0.5236);
    // 0.5236 radians is about 30 degrees. The particle lies straight ahead of the unturned camera,
    // so it stays in front of this one at depth FOCAL_40 * cos 30.
    const double turned[3][3] = {{c, 0, -sn}, {0, 1, 0}, {sn, 0, c}};
    RenderSettings facing = s;
    facing.faceCamera = true;
    // The particle still carries 30, 90 and 20 degrees from above. Its rotZ comes through exactly,
    // so the camera's turn is not mixed into it.
    q = ProjectOne(p, Camera(turned), facing);
    EXPECT_EQ(q.rotX, 0.0f);
    EXPECT_EQ(q.rotY, 0.0f);
    EXPECT_EQ(q.rotZ, 20.0f);
    // Without a camera "Face Camera" changes nothing.
    q = ProjectOne(p, CameraView{}, facing);
    EXPECT_EQ(q.rotY, 90.0f);
}

TEST(Projection, AutoOrientFollowsTheMotion)
{
    RenderSettings s = Frame();
    s.autoOrient = true;
    ParticleState p = State(0, 0, 0);
    p.rotZ = 12.0f;
    p.dirX = 3.0f;
    p.dirY = 4.0f;
    // The angle of the direction (3, 4) is atan2(4, 3) = 53.13 degrees, and it replaces the
    // particle's own 12 instead of adding to it.
    EXPECT_NEAR(ProjectOne(p, CameraView{}, s).rotZ, 53.130102f, 1e-4f);
    p.dirX = p.dirY = 0.007f;  // 0.000098 squared: too short to point anywhere
    // With no usable direction the particle keeps its own rotation.
    EXPECT_EQ(ProjectOne(p, CameraView{}, s).rotZ, 12.0f);
    // Through a camera turned 90 degrees about z, motion along x shows along -y.
    const double turned[3][3] = {{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}};
    p.dirX = 5.0f;
    p.dirY = 0.0f;
    EXPECT_NEAR(ProjectOne(p, Camera(turned), s).rotZ, -90.0f, 1e-3f);
}

TEST(Projection, CircleOfConfusion)
{
    CameraView camera = Camera();
    camera.dofActive = true;
    camera.focusDistance = FOCAL_40;
    camera.aperture = 20.0f;
    camera.zoom = FOCAL_40;
    RenderSettings s = Frame();
    s.depthOfField = true;
    EXPECT_NEAR(ProjectOne(State(960, 540, 0), camera, s).cocRadius, 0.0f, 1e-4f);  // in focus
    // The camera stands FOCAL_40 in front of z = 0, so this particle is at depth 2 * FOCAL_40 with
    // the focus at half that. The focal length cancels out and the expected radius is 20 / 4 = 5.
    const float far = ProjectOne(State(960, 540, FOCAL_40), camera, s).cocRadius;  // twice as far
    EXPECT_NEAR(far, 20.0f * FOCAL_40 / (4.0f * FOCAL_40), 1e-3f);
    camera.dofActive = false;
    EXPECT_EQ(ProjectOne(State(960, 540, FOCAL_40), camera, s).cocRadius, 0.0f);
    camera.dofActive = true;
    // Blur is zero in three cases even with the setting on: depth of field inactive on the camera,
    // a focus distance as short as 1, and no camera at all.
    camera.focusDistance = 1.0f;
    EXPECT_EQ(ProjectOne(State(960, 540, FOCAL_40), camera, s).cocRadius, 0.0f);
    EXPECT_EQ(ProjectOne(State(960, 540, FOCAL_40), CameraView{}, s).cocRadius, 0.0f);
}

TEST(Projection, RescaleAtHalfResolution)
{
    DrawParticle q{};
    q.sx = 100.0f;
    q.sy = 50.0f;
    q.depth = 7.0f;
    q.size = 8.0f;
    q.lineWidth = 4.0f;
    q.cocRadius = 2.0f;
    q.trail = {{10, 20}};
    std::vector<DrawParticle> list{q};
    // The list is changed in place and the calls add up, so the first two must leave it as it was
    // for the numbers after the third to hold.
    RescaleToOutput(list, 1.0f, 1.0f);
    EXPECT_EQ(list[0].sx, 100.0f);
    RescaleToOutput(list, 0.0f, 0.0005f);  // unusable factors count as full resolution
    EXPECT_EQ(list[0].sx, 100.0f);
    EXPECT_EQ(list[0].size, 8.0f);
    // Positions and trail points take the factor of their own axis: 100 * 0.5 = 50 and 50 * 0.25 =
    // 12.5. Lengths have no axis and take the smaller one, so 8 becomes 2. Depth is not a screen
    // length and stays 7.
    RescaleToOutput(list, 0.5f, 0.25f);
    EXPECT_EQ(list[0].sx, 50.0f);
    EXPECT_EQ(list[0].sy, 12.5f);
    EXPECT_EQ(list[0].size, 2.0f);  // the smaller factor
    EXPECT_EQ(list[0].lineWidth, 1.0f);
    EXPECT_EQ(list[0].cocRadius, 0.5f);
    EXPECT_EQ(list[0].trail[0].x, 5.0f);
    EXPECT_EQ(list[0].trail[0].y, 5.0f);
    EXPECT_EQ(list[0].depth, 7.0f);
}

TEST(Projection, SinglePoints)
{
    RenderSettings s = Frame();
    s.downsampleX = 0.5f;
    s.downsampleY = 0.0f;  // treated as 1
    // ProjectPoint applies the downsample factors itself: x projects to 480 and is halved to 240,
    // while y projects to 270 and keeps that value.
    const Point2 own = ProjectPoint(Point3{0, 0, FOCAL_40}, CameraView{}, s);
    EXPECT_FLOAT_EQ(own.x, 240.0f);
    EXPECT_FLOAT_EQ(own.y, 270.0f);
    // A lone point cannot be dropped as a particle can, so its depth of 0 is held at 0.1, like a
    // trail point's.
    const Point2 seen = ProjectPoint(Point3{970, 540, -FOCAL_40}, Camera(), s);  // at the camera: depth 0.1
    EXPECT_NEAR(seen.x, (960.0f + 10.0f * FOCAL_40 / 0.1f) * 0.5f, 50.0f);
}

TEST(CameraMatrix, InverseAndSingular)
{
    // The zero in the top left corner means an elimination that does not exchange rows would
    // divide by zero at its first step.
    const double m[4][4] = {{0, 2, 0, 0}, {-1, 0, 0, 0}, {0, 0, 4, 0}, {10, -20, 30, 1}};
    double inv[4][4];
    InvertMatrix4(m, inv);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            double sum = 0;
            for (int k = 0; k < 4; ++k) sum += m[r][k] * inv[k][c];
            EXPECT_NEAR(sum, r == c ? 1.0 : 0.0, 1e-12);
        }
    // The second row is twice the first, so there is no inverse. The result must then be the
    // identity, overwriting the inverse that inv still holds from above.
    const double singular[4][4] = {{1, 2, 3, 4}, {2, 4, 6, 8}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    InvertMatrix4(singular, inv);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_EQ(inv[r][c], r == c ? 1.0 : 0.0);
}
