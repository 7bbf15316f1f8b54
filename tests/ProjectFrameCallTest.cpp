/*
 * Checks what a FrameCall hands the effect for one frame of an animated project: the time fields,
 * the parameter values, the gradient and curve records, and the layers that checkouts return. The
 * fixture starts the plug-in, writes images and a project into a temporary folder and opens a
 * ProjectSession on them. Each test builds a FrameCall from that session at a chosen frame and
 * reads its inData and params. Checkouts go through the SDK macros while a CurrentHostScope is in
 * force, and the shared host counts them. After each test the session is dropped and the host must
 * have nothing outstanding.
 */
#include <gtest/gtest.h>
#include <cstring>
#include "app/hosting/HostServices.h"
#include "app/project/FrameCall.h"
#include "params/ParamIndex.h"
#include "params/Records.h"
#include "tests/ProjectFixture.h"

using namespace hostapp;

namespace {

// Composition at 10 fps, so frame 5 is 0.5 s. Layer "A" is 4 x 2, "B" 2 x 2; "S" a 10 fps
// sequence of two frames.
const char* const ANIMATED = R"j({"composition": {"width": 8, "height": 6, "frameRate": 10, "duration": 3},
  "layers": [{"name": "A", "source": "a.png"}, {"name": "B", "source": "b.png"},
             {"name": "S", "source": "s%d.png", "frameRate": 10}],
  "effect": {"layer": "A", "params": {
    "Transform": {"keys": [[0, 0], [1, 100]]},
    "Swirl Angle": {"keys": [[0, 0], [1, 90]]},
    "Shape": {"keys": [[0, "Circle"], [1, "Square"]]},
    "Round Cap": {"keys": [[0, false], [0.5, true]]},
    "Source Layer (A)": {"keys": [[0, "A"], [1, "B"]]},
    "Target Layer (B)": "S",
    "Color Gradient": {"keys": [[0, {"stops": [[0, 1, 0, 0], [1, 0, 0, 1]]}], [1, {"stops": [[0, 0, 1, 0], [1, 0, 1, 1]]}]]},
    "Opacity over Life": {"keys": [[0, {"points": [[0, 1], [1, 1]]}], [1, {"points": [[0, 0], [1, 0]]}]]}
  }}})j";

class ProjectFrameCall : public ::testing::Test {
protected:
    // The order matters: the plug-in is started before the session is built on the host, and the
    // images are on disk before LoadProject reads the project that names them.
    void SetUp() override
    {
        StartTestPlugin(host);
        const std::vector<uint8_t> white(4 * 2 * 4, 255);
        folder.WriteImage<uint8_t>("a.png", 4, 2, 4, OIIO::TypeDesc::UINT8, white);
        folder.WriteImage<uint8_t>("b.png", 2, 2, 4, OIIO::TypeDesc::UINT8, white);
        // Red, green and blue all hold the file's number, so one byte of a checked-out layer tells
        // which frame it came from. The width of 3 sets the sequence apart from A (4) and B (2).
        for (uint8_t n = 0; n < 2; ++n) folder.WriteImage<uint8_t>("s" + std::to_string(n) + ".png", 3, 1, 4, OIIO::TypeDesc::UINT8,
                                                                    {n, n, n, 255, n, n, n, 255, n, n, n, 255});
        session = std::make_unique<ProjectSession>(host, LoadProject(folder.Write("p.json", ANIMATED)), std::vector<ParamOverride>{});
    }
    void TearDown() override
    {
        // The session has to go first: what it still holds would otherwise count as outstanding. A
        // checkout that a test forgets to check in fails here too.
        session.reset();
        EXPECT_TRUE(Outstanding(host).empty());
    }

    // Copies the bytes out of the host's handle, so the result does not depend on the handle's
    // lifetime. Record must be trivially copyable and no larger than the handle's data; neither
    // the lookup nor the size is checked.
    template <typename Record>
    Record RecordOf(PF_ArbitraryH handle)
    {
        Record r{};
        std::memcpy(&r, FindHandle(host, handle)->data, sizeof r);
        return r;
    }

    // Members are destroyed in reverse order, so the host outlives the session that was built on
    // it, and the folder is removed last.
    ProjectFolder folder;
    Host host;
    std::unique_ptr<ProjectSession> session;
};

}  // namespace

TEST_F(ProjectFrameCall, TimeFieldsOfAFrame)
{
    // At 10 fps a frame is 1 unit of a scale of 10, so time 7 is 0.7 s and the 3 s composition is
    // 30 units long.
    FrameCall call(*session, FrameTime(*session, 7), RenderOptions{PF_PixelFormat_ARGB32, {2, 2}});
    EXPECT_EQ(call.inData.current_time, 7);
    EXPECT_EQ(call.inData.time_step, 1);
    EXPECT_EQ(call.inData.time_scale, 10u);
    EXPECT_EQ(call.inData.total_time, 30);
    EXPECT_EQ(call.inData.downsample_x.den, 2u);
    EXPECT_EQ(call.outputWidth, 2);  // layer A, 4 x 2, at half size
    EXPECT_EQ(call.outputHeight, 1);
    EXPECT_EQ(call.params[PARAM_INPUT]->u.ld.width, 2);
    EXPECT_EQ(session->frameCount, 30);
}

TEST_F(ProjectFrameCall, LinearAndHeldKeys)
{
    // At frame 5 (0.5 s) the numeric keys are halfway: 0 to 100 gives 50, and 0 to 90 degrees
    // gives 45, held as 16.16 fixed point. Round Cap has a key at exactly 0.5 s, which already
    // counts. The source layer is recognised by its width, 4 for A and 2 for B.
    const struct {
        A_long frame;
        double transform;
        PF_Fixed swirl;
        int shape, roundCap, sourceWidth;
    } cases[] = {
        {0, 0, 0, 1, 0, 4},
        {5, 50, 45 * 65536, 1, 1, 4},  // halfway; popups and layers hold until the next key
        {10, 100, 90 * 65536, 4, 1, 2},
        {20, 100, 90 * 65536, 4, 1, 2},  // after the last key the last value holds
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.frame);
        FrameCall call(*session, FrameTime(*session, c.frame), RenderOptions{});
        EXPECT_DOUBLE_EQ(call.params[PARAM_TRANSFORM]->u.fs_d.value, c.transform);
        EXPECT_EQ(call.params[PARAM_SWIRL_ANGLE]->u.ad.value, c.swirl);
        EXPECT_EQ(call.params[PARAM_SHAPE]->u.pd.value, c.shape);
        EXPECT_EQ(call.params[PARAM_ROUND_CAP]->u.bd.value, c.roundCap);
        EXPECT_EQ(call.params[PARAM_SOURCE_LAYER]->u.ld.width, c.sourceWidth);
        EXPECT_EQ(call.params[PARAM_CUSTOM_LAYER]->u.ld.data, nullptr);  // default: no layer
        EXPECT_EQ(call.params[PARAM_SIZE]->u.fs_d.value, 4.0);           // not set: the default
    }
}

TEST_F(ProjectFrameCall, RecordsBetweenKeysComeFromTheEffect)
{
    FrameCall call(*session, FrameTime(*session, 5), RenderOptions{});
    // Each stop is mixed channel by channel with its partner in the next key: red (1, 0, 0) and
    // green (0, 1, 0) give 0.5 and 0.5 for stop 0, and green 0 and 1 give 0.5 for stop 1.
    const GradientRecord g = RecordOf<GradientRecord>(call.params[PARAM_COLOR_GRADIENT]->u.arb_d.value);
    EXPECT_EQ(g.count, 2);
    EXPECT_FLOAT_EQ(g.stops[0].red, 0.5f);
    EXPECT_FLOAT_EQ(g.stops[0].green, 0.5f);
    EXPECT_FLOAT_EQ(g.stops[1].green, 0.5f);
    const CurveRecord c = RecordOf<CurveRecord>(call.params[PARAM_OPACITY_OVER_LIFE]->u.arb_d.value);
    EXPECT_EQ(c.count, 2);
    EXPECT_FLOAT_EQ(c.top, 1.0f);
    EXPECT_FLOAT_EQ(c.y[0], 0.5f);
    const CurveRecord scale = RecordOf<CurveRecord>(call.params[PARAM_SCALE_OVER_LIFE]->u.arb_d.value);
    EXPECT_FLOAT_EQ(scale.top, 2.0f);  // not set: a copy of the effect's default
}

TEST_F(ProjectFrameCall, CheckoutsHandTheLayerAtTheAskedTime)
{
    FrameCall call(*session, FrameTime(*session, 0), RenderOptions{});
    CurrentHostScope current(host);  // as while the effect runs a command
    PF_ParamDef early{}, late{}, none{};
    // The arguments after the index are time, step and scale: 0/10 s falls on s0.png and 1/10 s on
    // s1.png. Byte 1 of an ARGB pixel is red, so it equals the file's number.
    ASSERT_EQ(PF_CHECKOUT_PARAM(&call.inData, PARAM_TARGET_LAYER, 0, 1, 10, &early), PF_Err_NONE);
    ASSERT_EQ(PF_CHECKOUT_PARAM(&call.inData, PARAM_TARGET_LAYER, 1, 1, 10, &late), PF_Err_NONE);
    ASSERT_EQ(PF_CHECKOUT_PARAM(&call.inData, PARAM_CUSTOM_LAYER, 0, 1, 10, &none), PF_Err_NONE);
    EXPECT_EQ(static_cast<const uint8_t*>(early.u.ld.data)[1], 0);
    EXPECT_EQ(static_cast<const uint8_t*>(late.u.ld.data)[1], 1);
    EXPECT_EQ(none.u.ld.data, nullptr);
    // The checkout of the unset layer succeeds with null data and still counts, so it needs its
    // check-in like the others.
    EXPECT_EQ(host.ledger.checkouts, 3);
    EXPECT_FALSE(Outstanding(host).empty());  // still checked out
    for (PF_ParamDef* p : {&early, &late, &none}) EXPECT_EQ(PF_CHECKIN_PARAM(&call.inData, p), PF_Err_NONE);
    EXPECT_TRUE(Outstanding(host).empty());

    // After the sequence's last frame the layer is there but transparent.
    PF_ParamDef after{};
    // 5/10 s is past the two frames, which end at 0.2 s. The size stays that of the sequence, and
    // byte 0, the alpha, is 0.
    ASSERT_EQ(PF_CHECKOUT_PARAM(&call.inData, PARAM_TARGET_LAYER, 5, 1, 10, &after), PF_Err_NONE);
    EXPECT_EQ(after.u.ld.width, 3);
    EXPECT_EQ(static_cast<const uint8_t*>(after.u.ld.data)[0], 0);
    PF_CHECKIN_PARAM(&call.inData, &after);
}

TEST_F(ProjectFrameCall, RefusedCheckoutsAndLayersWithoutPixels)
{
    FrameCall call(*session, 0, RenderOptions{});
    CurrentHostScope current(host);
    PF_ParamDef p{};
    // A refused checkout leaves nothing to check in, whereas one that succeeds without pixels
    // does; the single check-in below is therefore enough to empty the ledger.
    host.faults.refuseCheckout = true;
    EXPECT_NE(PF_CHECKOUT_PARAM(&call.inData, PARAM_SOURCE_LAYER, 0, 1, 10, &p), PF_Err_NONE);
    host.faults.refuseCheckout = false;
    host.faults.checkoutWithoutPixels = true;
    ASSERT_EQ(PF_CHECKOUT_PARAM(&call.inData, PARAM_SOURCE_LAYER, 0, 1, 10, &p), PF_Err_NONE);
    EXPECT_EQ(p.u.ld.data, nullptr);
    PF_CHECKIN_PARAM(&call.inData, &p);
    EXPECT_TRUE(Outstanding(host).empty());
}
