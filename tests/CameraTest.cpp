/*
 * Runs GetCameraView against a fake host made of plain functions set into suite tables. The input
 * data points to g_basic, whose Acquire hands out the interface and stream tables, and the
 * functions in these answer from the global g_fake. A test alters g_fake, the input data or the
 * settings, makes the call, then checks the view and the recorded reads. Acquiring raises a
 * counter and disposing lowers it, so TearDown can demand that all are back at zero.
 */
#include <gtest/gtest.h>
#include <cstring>
#include <map>
#include <set>
#include <vector>
#include <string>
#include "AE_PluginData.h"
#include "params/Globals.h"
#include "render/Camera.h"

// A minimal host side of the camera calls: one camera whose answers each test sets, and
// counts of what the effect acquired and disposed.
namespace {

// The defaults describe a camera that works, so a test changes just the answer it is about.
struct FakeCamera {
    bool hasLayer = true;
    A_Err matrixError = A_Err_NONE;
    A_FpLong planeDistance = 1000.0;
    A_short planeWidth = 640, planeHeight = 360;
    // A stream missing from this map cannot be opened, which is a different case from one present
    // with the value 0.
    std::map<AEGP_LayerStream, A_FpLong> streams;
    std::set<std::string> withheld;
    int suitesHeld = 0, streamsHeld = 0, valuesHeld = 0;
    // Kept in order, so tests can check which streams were read, which were skipped and which came
    // first.
    std::vector<AEGP_LayerStream> reads;
};
FakeCamera g_fake;
// The fake compares this handle and does not follow it, so an arbitrary non-null number will do.
AEGP_LayerH const FAKE_LAYER = reinterpret_cast<AEGP_LayerH>(0x10);

A_Err ConvertTime(PF_ProgPtr, A_long what, A_u_long scale, A_Time* t)
{
    *t = A_Time{what, scale};
    return A_Err_NONE;
}
A_Err EffectCamera(PF_ProgPtr, const A_Time*, AEGP_LayerH* layer)
{
    *layer = g_fake.hasLayer ? FAKE_LAYER : nullptr;
    return A_Err_NONE;
}
// Fills in every result even when matrixError is set, so the effect has to heed the error code and
// cannot rely on blank output.
A_Err CameraMatrix(PF_ProgPtr, const A_Time*, A_Matrix4* m, A_FpLong* distance, A_short* w, A_short* h)
{
    std::memset(m, 0, sizeof *m);
    for (int i = 0; i < 4; ++i) m->mat[i][i] = 1.0;
    m->mat[3][0] = 320.0;  // the camera sits at (320, 180, -1000)
    m->mat[3][1] = 180.0;
    m->mat[3][2] = -1000.0;
    *distance = g_fake.planeDistance;
    *w = g_fake.planeWidth;
    *h = g_fake.planeHeight;
    return g_fake.matrixError;
}
// The handle is the stream's enum value plus 1, so that a value of 0 does not turn into a null
// handle.
A_Err NewLayerStream(AEGP_PluginID, AEGP_LayerH layer, AEGP_LayerStream which, AEGP_StreamRefH* stream)
{
    // A refusal leaves the counter alone, since the caller gets nothing to dispose.
    if (layer != FAKE_LAYER || !g_fake.streams.count(which)) return A_Err_GENERIC;
    ++g_fake.streamsHeld;
    *stream = reinterpret_cast<AEGP_StreamRefH>((intptr_t)which + 1);
    return A_Err_NONE;
}
A_Err DisposeStream(AEGP_StreamRefH)
{
    --g_fake.streamsHeld;
    return A_Err_NONE;
}
A_Err NewStreamValue(AEGP_PluginID, AEGP_StreamRefH stream, AEGP_LTimeMode, const A_Time*, A_Boolean,
                     AEGP_StreamValue2* value)
{
    // Undoes the plus 1 of NewLayerStream: handle 5 is stream 4.
    const AEGP_LayerStream which = (AEGP_LayerStream)((intptr_t)stream - 1);
    g_fake.reads.push_back(which);
    ++g_fake.valuesHeld;
    value->streamH = stream;
    value->val.one_d = g_fake.streams[which];
    return A_Err_NONE;
}
A_Err DisposeStreamValue(AEGP_StreamValue2*)
{
    --g_fake.valuesHeld;
    return A_Err_NONE;
}

// The values follow the field order of the suite structs. A null entry is a function the fake does
// not offer, and calling it would crash the test.
const AEGP_PFInterfaceSuite1 PF_INTERFACE{nullptr, nullptr, ConvertTime, EffectCamera, CameraMatrix};
const AEGP_StreamSuite11 STREAMS{NewLayerStream, nullptr, DisposeStream, NewStreamValue, DisposeStreamValue,
                                 nullptr, nullptr, nullptr};

// Name and version must both match. The count rises on success alone, as a refused suite must not
// be released.
SPErr Acquire(const char* name, A_long version, const void** suite)
{
    if (g_fake.withheld.count(name)) return kSPSuiteNotFoundError;
    if (!std::strcmp(name, kAEGPPFInterfaceSuite) && version == 1) *suite = &PF_INTERFACE;
    else if (!std::strcmp(name, kAEGPStreamSuite) && version == 11) *suite = &STREAMS;
    else return kSPSuiteNotFoundError;
    ++g_fake.suitesHeld;
    return kSPNoError;
}
SPErr Release(const char*, A_long)
{
    --g_fake.suitesHeld;
    return kSPNoError;
}
SPBasicSuite g_basic{Acquire, Release, nullptr, nullptr, nullptr, nullptr, nullptr};

class Camera : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Saved here and not in Reset, because NoCameraFallbacks calls Reset repeatedly and would
        // overwrite the original id with 7.
        savedId = g_pluginId;
        Reset();
    }
    void Reset()
    {
        g_fake = FakeCamera{};
        g_fake.streams = {{AEGP_LayerStream_DEPTH_OF_FIELD, 1.0},
                          {AEGP_LayerStream_FOCUS_DISTANCE, 1500.0},
                          {AEGP_LayerStream_APERTURE, 25.0},
                          {AEGP_LayerStream_ZOOM, 1000.0}};
        // The suite pointer and, below, the application id are set again each time because cases
        // of NoCameraFallbacks spoil them.
        inData.pica_basicP = &g_basic;
        inData.current_time = 30;
        inData.time_scale = 30;
        inData.appl_id = 0;
        settings.depthOfField = true;
        g_pluginId = 7;
    }
    void TearDown() override
    {
        // The id is a global of the plug-in, so it is put back for whatever test runs next.
        g_pluginId = savedId;
        EXPECT_EQ(g_fake.suitesHeld, 0);
        EXPECT_EQ(g_fake.streamsHeld, 0);
        EXPECT_EQ(g_fake.valuesHeld, 0);
    }
    PF_InData inData{};
    RenderSettings settings{};
    AEGP_PluginID savedId = 0;
};

}  // namespace

TEST_F(Camera, ViewAndDepthOfField)
{
    const CameraView view = GetCameraView(&inData, settings);
    ASSERT_TRUE(view.hasCamera);
    // The view matrix is the inverse of the camera matrix. With identity axes that just negates
    // the position: (320, 180, -1000) becomes (-320, -180, 1000).
    EXPECT_EQ(view.viewMatrix[3][0], -320.0);
    EXPECT_EQ(view.viewMatrix[3][2], 1000.0);
    EXPECT_EQ(view.imagePlaneDistance, 1000.0);
    // The centre is half the image plane, 640 x 360.
    EXPECT_EQ(view.centerX, 320.0f);
    EXPECT_EQ(view.centerY, 180.0f);
    EXPECT_TRUE(view.dofActive);
    EXPECT_EQ(view.focusDistance, 1500.0f);
    EXPECT_EQ(view.aperture, 25.0f);
    EXPECT_EQ(view.zoom, 1000.0f);
    // The switch comes first, so a camera with depth of field off costs one read instead of four.
    EXPECT_EQ(g_fake.reads, (std::vector<AEGP_LayerStream>{AEGP_LayerStream_DEPTH_OF_FIELD,
                                                           AEGP_LayerStream_FOCUS_DISTANCE, AEGP_LayerStream_APERTURE,
                                                           AEGP_LayerStream_ZOOM}));
}

TEST_F(Camera, DepthOfFieldOnlyWhenAskedAndRegistered)
{
    g_fake.streams[AEGP_LayerStream_DEPTH_OF_FIELD] = 0.0;  // the camera's own switch is off
    CameraView view = GetCameraView(&inData, settings);
    EXPECT_FALSE(view.dofActive);
    // Stays 0 although the stream holds 1500, because the switch stopped the reading.
    EXPECT_EQ(view.focusDistance, 0.0f);
    EXPECT_EQ(g_fake.reads.size(), 1u);
    g_fake.streams[AEGP_LayerStream_DEPTH_OF_FIELD] = 1.0;
    g_fake.streams.erase(AEGP_LayerStream_APERTURE);  // a failed read counts as 0
    view = GetCameraView(&inData, settings);
    EXPECT_EQ(view.aperture, 0.0f);
    // Zoom is read after the aperture, so one failed stream does not stop those behind it.
    EXPECT_EQ(view.zoom, 1000.0f);
    // From here on no stream may be read. The check at the end covers three cases together: no
    // plug-in id, the setting switched off, and the stream suite withheld.
    g_fake.reads.clear();
    g_pluginId = 0;
    EXPECT_FALSE(GetCameraView(&inData, settings).dofActive);
    g_pluginId = 7;
    settings.depthOfField = false;
    EXPECT_FALSE(GetCameraView(&inData, settings).dofActive);
    g_fake.withheld = {kAEGPStreamSuite};
    settings.depthOfField = true;
    // The camera itself needs the interface suite alone, so it survives the loss of the stream
    // suite.
    EXPECT_TRUE(GetCameraView(&inData, settings).hasCamera);
    EXPECT_TRUE(g_fake.reads.empty());
}

TEST_F(Camera, NoCameraFallbacks)
{
    struct Case {
        const char* what;
        // The lambdas capture nothing and so convert to a plain function pointer; they reach the
        // fake through the global.
        void (*spoil)(PF_InData&);
    };
    const Case cases[] = {
        {"Premiere Pro", [](PF_InData& in) { in.appl_id = PF_AppID_PremierePro; }},
        {"no basic suite", [](PF_InData& in) { in.pica_basicP = nullptr; }},
        {"no interface suite", [](PF_InData&) { g_fake.withheld = {kAEGPPFInterfaceSuite}; }},
        {"no camera layer", [](PF_InData&) { g_fake.hasLayer = false; }},
        {"matrix call fails", [](PF_InData&) { g_fake.matrixError = A_Err_GENERIC; }},
        {"zero plane distance", [](PF_InData&) { g_fake.planeDistance = 0.0; }},
        {"zero plane width", [](PF_InData&) { g_fake.planeWidth = 0; }},
        {"negative plane height", [](PF_InData&) { g_fake.planeHeight = -5; }},
    };
    for (const Case& c : cases) {
        // Starts again from a working camera, so the single fault of the case is what causes the
        // fallback.
        Reset();
        c.spoil(inData);
        const CameraView view = GetCameraView(&inData, settings);
        EXPECT_FALSE(view.hasCamera) << c.what;
        EXPECT_EQ(view.centerX, 0.0f) << c.what;
        EXPECT_FALSE(view.dofActive) << c.what;
        // Checked within the loop because the next Reset clears the counters before TearDown could
        // see them.
        EXPECT_EQ(g_fake.suitesHeld, 0) << c.what;
    }
}
