// The event handler's filtering and failures through EffectMain: events it must leave to the
// host, a missing drawing or app suite, and a drag whose stop is gone.
#include <gtest/gtest.h>
#include "AE_EffectSuites.h"
#include "DrawbotSuite.h"
#include "app/hosting/HostError.h"
#include "app/hosting/HostServices.h"
#include "app/project/FrameCall.h"
#include "tests/PanelFixture.h"

using namespace hostapp;

namespace {

const char* const SUITE_MISSING = "Not able to acquire AEFX Suite.";

TEST(UiEvents, AMissingDrawingSuiteSkipsTheDrawWithTheHostsMessage)
{
    for (const char* suite : {kDRAWBOT_DrawSuite, kDRAWBOT_SupplierSuite, kDRAWBOT_SurfaceSuite, kDRAWBOT_PathSuite,
                              kPFEffectCustomUISuite}) {
        SCOPED_TRACE(suite);
        // A fresh fixture for each suite keeps one fault from carrying over into the next pass.
        PanelFixture fixture;
        fixture.host.faults.withheldSuites = {suite};
        std::vector<DrawCall> calls;
        // The ledger check inside the command fails it if a suite stays acquired.
        const ControlEventResult result = fixture.Send(ControlEventType::DRAW, PARAM_OPACITY_OVER_LIFE);
        // The event path turns the failure into an error code and a message; the direct drawing
        // call below throws a HostError for the same missing suite.
        EXPECT_EQ(result.err, PF_Err_BAD_CALLBACK_PARAM);
        EXPECT_EQ(result.message, SUITE_MISSING);
        EXPECT_FALSE(result.handled);
        EXPECT_THROW(DrawControlArea(*fixture.panel, PARAM_OPACITY_OVER_LIFE, 1, &calls), HostError);
        // Nothing may be painted before the missing suite is noticed, or the control would be left
        // half drawn.
        EXPECT_TRUE(calls.empty());
    }
}

TEST(UiEvents, AMissingAppSuiteSelectsTheStopAndOpensNoPicker)
{
    PanelFixture fixture;
    fixture.host.faults.withheldSuites = {kPFAppSuite};
    // The colour passed in is what a picker would return. Without the app suite the event still
    // succeeds and counts as handled, since the stop was selected; only the message tells of the
    // failure, and the offered red of 0.2 must not reach the stop.
    const ControlEventResult result =
        fixture.Send(ControlEventType::CLICK, PARAM_COLOR_GRADIENT, 100, 30, 2, false, PickedColor{0.2f, 0.4f, 0.6f});
    EXPECT_EQ(result.err, PF_Err_NONE);
    EXPECT_TRUE(result.handled);
    EXPECT_EQ(result.message, SUITE_MISSING);
    EXPECT_FALSE(result.picker.has_value());
    const GradientRecord after = fixture.Gradient();
    EXPECT_EQ(after.selected, 1);
    EXPECT_EQ(after.stops[1].red, 0.0f);
}

// Events the effect must leave unhandled and the record untouched.
TEST(UiEvents, TitleRowsOtherParametersKeysAndIdleAreLeftToTheHost)
{
    PanelFixture fixture;
    // Taken before the events, so that the one comparison at the end covers title clicks, keys,
    // idle and the Size click together.
    const std::vector<uint8_t> before = RecordBytesAt(*fixture.panel, PARAM_COLOR_GRADIENT);
    for (const PF_ParamIndex index : {PARAM_SCALE_OVER_LIFE, PARAM_COLOR_GRADIENT, PARAM_OPACITY_OVER_LIFE}) {
        ControlEvent title;
        title.type = ControlEventType::CLICK;
        title.index = index;
        title.titleArea = true;
        title.x = 10;
        title.y = 3;
        const ControlEventResult result = SendControlEvent(*fixture.panel, title);
        EXPECT_TRUE(result.sent);
        EXPECT_FALSE(result.handled) << index;
        EXPECT_FALSE(result.changed) << index;
    }
    for (const ControlEventType type : {ControlEventType::KEYDOWN, ControlEventType::IDLE}) {
        const ControlEventResult result = fixture.Send(type, PARAM_COLOR_GRADIENT, 100, 30);
        EXPECT_TRUE(result.sent);
        EXPECT_FALSE(result.handled);
    }
    // A click for a parameter without a control of its own ("Size") reaches the effect as the
    // gradient's would, and is ignored.
    FrameCall call(*fixture.session, 0, RenderOptions{});
    // Built by hand because Size has no control frame to aim at. It borrows the gradient's frame
    // and a point inside it, so that the parameter index is what sets it apart from a click on the
    // gradient.
    PF_EventExtra extra{};
    extra.e_type = PF_Event_DO_CLICK;
    extra.effect_win.index = PARAM_SIZE;
    extra.effect_win.area = PF_EA_CONTROL;
    extra.effect_win.current_frame = ControlOf(*fixture.panel, PARAM_COLOR_GRADIENT).controlFrame;
    extra.u.do_click.screen_point = {116, extra.effect_win.current_frame.top + 30};
    PF_OutData out{};
    EXPECT_EQ(SendCommand(fixture.host, PF_Cmd_EVENT, call.inData, out, call.params.data(), nullptr, &extra), PF_Err_NONE);
    EXPECT_EQ(extra.evt_out_flags, PF_EO_NONE);
    EXPECT_EQ(RecordBytesAt(*fixture.panel, PARAM_COLOR_GRADIENT), before);
}

// A record that cannot be locked: clicks are left to the host, a draw shows the empty control.
TEST(UiEvents, ARecordThatCannotBeLockedIsNeitherEditedNorDrawn)
{
    PanelFixture fixture;
    FrameCall call(*fixture.session, 0, RenderOptions{});
    const PanelControl& control = ControlOf(*fixture.panel, PARAM_COLOR_GRADIENT);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 240, 400);
    cairo_t* cairo = cairo_create(surface);
    std::vector<DrawCall> calls;
    DrawingTarget target{&fixture.host, cairo, &calls};
    // Locks fail only from here, after the call and the control have been prepared, and the fault
    // is lifted before Gradient() reads the record back.
    fixture.host.faults.lockYieldsNothing = true;
    for (const PF_EventType type : {PF_Event_DO_CLICK, PF_Event_DRAW}) {
        PF_EventExtra extra{};
        extra.e_type = type;
        extra.contextH = ContextHandle(target);
        extra.effect_win.index = PARAM_COLOR_GRADIENT;
        extra.effect_win.area = PF_EA_CONTROL;
        extra.effect_win.current_frame = control.controlFrame;
        extra.u.do_click.screen_point = {control.controlFrame.left + 52, control.controlFrame.top + 14};
        PF_OutData out{};
        EXPECT_EQ(SendCommand(fixture.host, PF_Cmd_EVENT, call.inData, out, call.params.data(), nullptr, &extra),
                  PF_Err_NONE);
        EXPECT_EQ(extra.evt_out_flags, type == PF_Event_DRAW ? PF_EO_HANDLED_EVENT : PF_EO_NONE) << type;
    }
    fixture.host.faults.lockYieldsNothing = false;
    cairo_destroy(cairo);
    cairo_surface_destroy(surface);
    // Checked after the cairo objects are destroyed, because a failing ASSERT_EQ leaves the test
    // at once. One call in total means that the click drew nothing and the draw painted a single
    // rectangle.
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].op, "PaintRect");
    EXPECT_EQ(fixture.Gradient().count, 3);
}

TEST(UiEvents, ADragForAStopThatIsGoneChangesNothing)
{
    PanelFixture fixture;
    // A click has to come first, since a drag is sent only after one has asked for it. This one
    // takes stop 2, the last of three.
    ASSERT_EQ(fixture.Send(ControlEventType::CLICK, PARAM_COLOR_GRADIENT, 196, 30).dragIndex, 2);
    const std::vector<uint8_t> before = RecordBytesAt(*fixture.panel, PARAM_COLOR_GRADIENT);
    // With three stops the valid indices are 0 to 2: 3 is the first past the end, 8 lies further
    // out and -1 is below the start.
    for (const A_long stale : {3, 8, -1}) {
        fixture.panel->continueRefcon[0] = stale;
        const ControlEventResult result = fixture.Send(ControlEventType::DRAG, PARAM_COLOR_GRADIENT, 50, 14);
        EXPECT_TRUE(result.sent);
        EXPECT_FALSE(result.handled) << stale;
        EXPECT_EQ(result.record, before);
    }
}

TEST(UiEvents, DragsFollowOnlyAClickThatAskedForThem)
{
    PanelFixture fixture;
    EXPECT_FALSE(fixture.Send(ControlEventType::DRAG, PARAM_COLOR_GRADIENT, 50, 14).sent);
    fixture.Send(ControlEventType::CLICK, PARAM_COLOR_GRADIENT, 5, 30);
    // The gradient owns the drag here, so sending it to another parameter throws. The throw does
    // not end the drag: the next one for the gradient is still handled, and only the release stops
    // it.
    EXPECT_THROW(fixture.Send(ControlEventType::DRAG, PARAM_OPACITY_OVER_LIFE, 50, 14), HostError);
    EXPECT_TRUE(fixture.Send(ControlEventType::DRAG, PARAM_COLOR_GRADIENT, 50, 14).handled);
    fixture.Send(ControlEventType::RELEASE, PARAM_COLOR_GRADIENT);
    EXPECT_FALSE(fixture.Send(ControlEventType::DRAG, PARAM_COLOR_GRADIENT, 90, 14).sent);
}

}  // namespace
