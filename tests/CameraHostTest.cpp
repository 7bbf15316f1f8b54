/*
 * Checks the host's side of the camera: first the matrix built from a position and a target, then
 * the suite calls through which an effect asks for the camera. Each suite test builds a
 * CameraHostFixture, which registers the suites, makes its host current and puts a camera read
 * from JSON into the render state. Keyed values come back as a matrix from the interface suite and
 * as single numbers from the stream suite. Handles taken on the way must be returned, which the
 * host's outstanding list shows.
 */
#include <gtest/gtest.h>
#include <cmath>
#include "app/hosting/HostServices.h"
#include "app/output/CameraPose.h"
#include "app/output/RenderSuites.h"
#include "app/project/ProjectError.h"

using namespace hostapp;

namespace {

// Leaves out the fourth column, which ExpectOrthonormal checks on its own.
Vec3d Row(const A_Matrix4& m, int r) { return {m.mat[r][0], m.mat[r][1], m.mat[r][2]}; }
double Dot(const Vec3d& a, const Vec3d& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// Dot products of the rows must form the identity: 1 for a row with itself, 0 for two different
// rows. The translation in row 3 is free apart from its last element.
void ExpectOrthonormal(const A_Matrix4& m)
{
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) EXPECT_NEAR(Dot(Row(m, i), Row(m, j)), i == j ? 1.0 : 0.0, 1e-12) << i << j;
        EXPECT_EQ(m.mat[i][3], 0.0);
    }
    EXPECT_EQ(m.mat[3][3], 1.0);
}

}  // namespace

TEST(CameraHost, MatrixRowsAreRightDownForwardAndPosition)
{
    // The default camera of a 960 x 540 composition looks straight along +z with y down.
    A_Matrix4 m = CameraMatrix({480, 270, -1000}, {480, 270, 0});
    // The rows are the camera's axes and the last row is its position, so a mix-up of rows and
    // columns would move 480, 270 and -1000 into the last column.
    const double expected[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {480, 270, -1000, 1}};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_DOUBLE_EQ(m.mat[r][c], expected[r][c]) << r << c;

    // Turned 45 degrees to the right: forward (1, 0, 1) / sqrt 2, right (1, 0, -1) / sqrt 2, down (0, 1, 0).
    m = CameraMatrix({10, 20, 30}, {11, 20, 31});
    // The offset from camera to target, (1, 0, 1), has length sqrt 2, so each non-zero component
    // normalises to about 0.7071.
    double h = std::sqrt(0.5);
    EXPECT_NEAR(m.mat[2][0], h, 1e-15);
    EXPECT_NEAR(m.mat[2][2], h, 1e-15);
    EXPECT_NEAR(m.mat[0][0], h, 1e-15);
    EXPECT_NEAR(m.mat[0][2], -h, 1e-15);
    EXPECT_NEAR(m.mat[1][1], 1.0, 1e-15);
    ExpectOrthonormal(m);
}

TEST(CameraHost, DegenerateCamerasStillGiveARotation)
{
    // On its own point of interest, or looking straight up or down, cross products vanish.
    const Vec3d targets[] = {{5, 5, 5}, {5, -100, 5}, {5, 100, 5}};
    // Seen from (5, 5, 5) the directions are (0, 0, 0), (0, -105, 0) and (0, 95, 0): one has no
    // length and two are parallel to the y axis.
    for (const Vec3d& target : targets) {
        A_Matrix4 m = CameraMatrix({5, 5, 5}, target);
        // Normalising a zero vector would spread NaN, caught here entry by entry before the dot
        // products mix the entries.
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) EXPECT_TRUE(std::isfinite(m.mat[r][c]));
        ExpectOrthonormal(m);
    }
}

namespace {

// A host offering the render suites with the camera of a 960 x 540 composition, current on this thread.
struct CameraHostFixture {
    Host host;
    // Members are built in the order declared and destroyed in reverse, so the scope has a live
    // host at both ends.
    CurrentHostScope scope{host};
    explicit CameraHostFixture(const char* cameraJson)
    {
        RegisterRenderSuites(host);
        RenderHostState& state = RenderState(host);
        state.compWidth = 960;
        state.compHeight = 540;
        // A null cameraJson leaves the state's camera untouched, which is how a test gets a
        // composition without one.
        if (cameraJson)
            state.camera = ReadCameraLayer(nlohmann::json::parse(cameraJson), JsonPlace{"p.json", "camera"},
                                           Composition{960, 540, 30, 3});
    }
};

// Each key is a time in seconds and a value. Position and point of interest slide together by 100
// along x in 2 s, so the view direction stays +z and just the translation changes.
const char* const PANNING_CAMERA = R"({
    "position": {"keys": [[0, [0, 0, -1000]], [2, [100, 0, -1000]]]},
    "pointOfInterest": {"keys": [[0, [0, 0, 0]], [2, [100, 0, 0]]]},
    "zoom": 1500,
    "depthOfField": {"keys": [[0, false], [1, true]]},
    "focusDistance": {"keys": [[0, 500], [2, 1500]]},
    "aperture": 40})";

}  // namespace

TEST(CameraHost, InterfaceSuiteAnswersTheAnimatedCamera)
{
    CameraHostFixture f(PANNING_CAMERA);
    PF_ProgPtr ref = &f.host;
    A_Time t{};
    // 30 ticks at 30 per second is 1 s, and the time comes back unchanged.
    ASSERT_EQ(g_pfInterfaceSuite.AEGP_ConvertEffectToCompTime(ref, 30, 30, &t), A_Err_NONE);
    EXPECT_EQ(t.value, 30);
    EXPECT_EQ(t.scale, 30u);
    AEGP_LayerH layer = nullptr;
    ASSERT_EQ(g_pfInterfaceSuite.AEGP_GetEffectCamera(ref, &t, &layer), A_Err_NONE);
    EXPECT_NE(layer, nullptr);
    A_Matrix4 m{};
    A_FpLong distance = 0;
    A_short width = 0, height = 0;
    ASSERT_EQ(g_pfInterfaceSuite.AEGP_GetEffectCameraMatrix(ref, &t, &m, &distance, &width, &height), A_Err_NONE);
    EXPECT_DOUBLE_EQ(m.mat[3][0], 50.0);  // halfway between the keys at 1 s
    EXPECT_DOUBLE_EQ(m.mat[3][2], -1000.0);
    EXPECT_DOUBLE_EQ(m.mat[2][2], 1.0);
    // The distance to the image plane is the camera's zoom, not its focus distance, which is 1000
    // at this time; the plane has the size of the composition.
    EXPECT_EQ(distance, 1500.0);
    EXPECT_EQ(width, 960);
    EXPECT_EQ(height, 540);
    // Another effect instance's reference is not this host's.
    int other = 0;
    EXPECT_NE(g_pfInterfaceSuite.AEGP_GetEffectCamera(&other, &t, &layer), A_Err_NONE);
}

// Having no camera is an ordinary answer to the layer query, a null handle without an error. The
// matrix query has nothing to fill in and must fail.
TEST(CameraHost, WithoutACameraLayerThereIsNoCamera)
{
    CameraHostFixture f(nullptr);
    A_Time t{0, 30};
    // Starts as a non-null handle, so the null found afterwards must have been written by the
    // call.
    AEGP_LayerH layer = reinterpret_cast<AEGP_LayerH>(&f);
    ASSERT_EQ(g_pfInterfaceSuite.AEGP_GetEffectCamera(&f.host, &t, &layer), A_Err_NONE);
    EXPECT_EQ(layer, nullptr);
    A_Matrix4 m{};
    A_FpLong distance = 0;
    A_short w = 0, h = 0;
    EXPECT_NE(g_pfInterfaceSuite.AEGP_GetEffectCameraMatrix(&f.host, &t, &m, &distance, &w, &h), A_Err_NONE);
}

TEST(CameraHost, StreamsGiveTheCameraValuesAndMustBeDisposed)
{
    CameraHostFixture f(PANNING_CAMERA);
    AEGP_LayerH layer = CameraLayerHandle(f.host);
    // Opens a stream and reads one value, leaving both for the caller to dispose. Results go out
    // by reference because ASSERT macros need a function that returns void; a failure in here ends
    // the lambda, not the test.
    auto read = [&](AEGP_LayerStream which, double seconds, AEGP_StreamRefH& stream, AEGP_StreamValue2& value) {
        ASSERT_EQ(g_streamSuite.AEGP_GetNewLayerStream(1, layer, which, &stream), A_Err_NONE);
        // Seconds become ticks of 1/30 s, so 0.5 s is 15. The cast drops fractions, which is why
        // the times used are whole ticks.
        A_Time t{(A_long)(seconds * 30), 30};
        ASSERT_EQ(g_streamSuite.AEGP_GetNewStreamValue(1, stream, AEGP_LTimeMode_CompTime, &t, true, &value), A_Err_NONE);
    };
    // Depth of field holds its first key, false, until the key at 1 s and reads as 0 or 1. Focus
    // distance is halfway from 500 to 1500 at 1 s, hence 1000.
    const struct {
        AEGP_LayerStream which;
        double seconds, expected;
    } cases[] = {
        {AEGP_LayerStream_DEPTH_OF_FIELD, 0.5, 0.0}, {AEGP_LayerStream_DEPTH_OF_FIELD, 1.0, 1.0},
        {AEGP_LayerStream_FOCUS_DISTANCE, 1.0, 1000.0}, {AEGP_LayerStream_APERTURE, 2.0, 40.0},
        {AEGP_LayerStream_ZOOM, 0.0, 1500.0},
    };
    for (const auto& c : cases) {
        AEGP_StreamRefH stream = nullptr;
        AEGP_StreamValue2 value{};
        read(c.which, c.seconds, stream, value);
        EXPECT_EQ(value.val.one_d, c.expected) << "stream " << c.which << " at " << c.seconds;
        EXPECT_EQ(value.streamH, stream);
        // The value goes back before the stream it was read from.
        EXPECT_EQ(g_streamSuite.AEGP_DisposeStreamValue(&value), A_Err_NONE);
        EXPECT_EQ(g_streamSuite.AEGP_DisposeStream(stream), A_Err_NONE);
    }
    EXPECT_TRUE(Outstanding(f.host).empty());

    // Left undisposed, the stream and its value are reported; disposing twice is misuse.
    AEGP_StreamRefH stream = nullptr;
    AEGP_StreamValue2 value{};
    read(AEGP_LayerStream_ZOOM, 0.0, stream, value);
    EXPECT_EQ(Outstanding(f.host).size(), 2u);
    EXPECT_EQ(g_streamSuite.AEGP_DisposeStreamValue(&value), A_Err_NONE);
    EXPECT_EQ(g_streamSuite.AEGP_DisposeStream(stream), A_Err_NONE);
    EXPECT_TRUE(Outstanding(f.host).empty());
    EXPECT_NE(g_streamSuite.AEGP_DisposeStream(stream), A_Err_NONE);
    // The refused second disposal leaves an entry of its own, although both handles were returned.
    EXPECT_FALSE(Outstanding(f.host).empty());

    // A stream the camera does not have, or of a layer that is not the camera, is refused.
    EXPECT_NE(g_streamSuite.AEGP_GetNewLayerStream(1, layer, AEGP_LayerStream_OPACITY, &stream), A_Err_NONE);
    EXPECT_NE(g_streamSuite.AEGP_GetNewLayerStream(1, reinterpret_cast<AEGP_LayerH>(&f), AEGP_LayerStream_ZOOM, &stream),
              A_Err_NONE);
}

TEST(CameraHost, PremiereOffersThePixelFormatButNoProjectSuites)
{
    CameraHostFixture f(PANNING_CAMERA);
    BehaveAsPremiere(f.host);
    const void* suite = nullptr;
    EXPECT_NE(f.host.basicSuite.AcquireSuite(kAEGPPFInterfaceSuite, kAEGPPFInterfaceSuiteVersion1, &suite), kSPNoError);
    EXPECT_NE(f.host.basicSuite.AcquireSuite(kAEGPStreamSuite, kAEGPStreamSuiteVersion11, &suite), kSPNoError);
    ASSERT_EQ(f.host.basicSuite.AcquireSuite(kPFWorldSuite, kPFWorldSuiteVersion2, &suite), kSPNoError);
    // The two refused suites hold nothing, so this is the single release needed.
    f.host.basicSuite.ReleaseSuite(kPFWorldSuite, kPFWorldSuiteVersion2);
}

// The cases are a zoom out of range, a position with too few numbers, an unknown name, a number in
// place of a boolean, and two keys at the same time.
TEST(CameraHost, BadCameraFieldsNameTheKey)
{
    const std::pair<const char*, const char*> cases[] = {
        {R"({"zoom": 0})", "camera.zoom"},
        {R"({"position": [1, 2]})", "camera.position"},
        {R"({"lens": 50})", "camera.lens"},
        {R"({"depthOfField": 1})", "camera.depthOfField"},
        {R"({"aperture": {"keys": [[1, 5], [1, 6]]}})", "camera.aperture.keys[1][0]"},
    };
    for (auto [json, key] : cases) {
        try {
            ReadCameraLayer(nlohmann::json::parse(json), JsonPlace{"p.json", "camera"}, Composition{960, 540, 30, 3});
            // Reached when nothing was thrown; an exception of another type passes the handler and
            // fails the test as well.
            ADD_FAILURE() << json << " was accepted";
        } catch (const ProjectError& e) {
            // The file name and the full path of the key must stand together, as in "p.json:
            // camera.zoom".
            EXPECT_NE(std::string(e.what()).find(std::string("p.json: ") + key), std::string::npos) << e.what();
        }
    }
}
