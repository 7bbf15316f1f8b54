/*
 * Feeds parameter values, in_data timing and record handles into MakeRenderSettings and checks the
 * RenderSettings that come out. A SettingsCall owns a simulated host, its in_data, a parameter set
 * and an output size; a test changes these first, then Make fills a snapshot from them and the
 * fields are compared. The cases cover unit conversion and clamping, time and resolution
 * arithmetic, and records that are copied, cut short or replaced by defaults.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <variant>
#include <cstring>
#include "app/hosting/Host.h"
#include "app/hosting/HostServices.h"
#include "params/DefaultRecords.h"
#include "render/MakeRenderSettings.h"
#include "tests/TestSettings.h"

using namespace hostapp;

namespace {

// A render call's snapshot, taken with the host's own in_data and record handles.
struct SettingsCall {
    // Declared first because in_data is initialised from it, and members are initialised in
    // declaration order.
    Host host;
    PF_InData in_data = BaseInData(host);
    TestParams params;
    PF_LayerDef output{};

    SettingsCall()
    {
        output.width = 1920;
        output.height = 1080;
        // Gives 45/60 = 0.75 s and 60/2 = 30 frames a second unless a test changes it.
        in_data.current_time = 45;
        in_data.time_step = 2;
        in_data.time_scale = 60;
        in_data.downsample_x = in_data.downsample_y = PF_RationalScale{1, 1};
    }
    RenderSettings Make()
    {
        RenderSettings s;
        std::memset(&s, 0xAB, sizeof(s));  // anything not written must come out cleared
        CurrentHostScope scope(host);
        MakeRenderSettings(params.data(), &output, &in_data, &s);
        return s;
    }
    // A record handle of the host holding size bytes of record.
    PF_Handle Record(int index, const void* record, size_t size)
    {
        // size may be smaller than the full record, to stage a short handle, but must not exceed
        // the bytes behind record. The handle is returned so that a test can look up its locks
        // later.
        PF_Handle handle = NewHostHandle(host, size);
        std::memcpy(*handle, record, size);
        params.Handle(index, handle);
        return handle;
    }
    // The handle must belong to this host, as the lookup result is dereferenced straight away.
    bool Unlocked(PF_Handle handle) { return FindHandle(host, handle)->lockCount == 0; }
};

enum Kind { SLIDER, ANGLE, CHOICE };

}  // namespace

TEST(Settings, ScalarConversions)
{
    using Field = std::variant<float RenderSettings::*, int32_t RenderSettings::*>;
    // Percent sliders are scaled by 0.01 (50 gives 0.5), plain ones pass through. Angles stay in
    // degrees without wrapping, so -720.5 survives, except the evolution, which becomes radians:
    // 180 gives pi. Integer settings drop the fraction (20000.9 gives 20000), and 1e12, too large
    // for them, stops at INT32_MAX. Choices count from 1: shape choice 1 gives SHAPE_CIRCLE.
    const struct {
        int index;
        Kind kind;
        double value;
        Field field;
        double expected;
    } cases[] = {
        {PARAM_TRANSFORM, SLIDER, 50.0, &RenderSettings::transform, 0.5f},
        {PARAM_FADE, SLIDER, 15.0, &RenderSettings::fade, 0.15f},
        {PARAM_SCATTER, SLIDER, 200.0, &RenderSettings::scatter, 2.0f},
        {PARAM_SWIRL_ANGLE, ANGLE, 90.0, &RenderSettings::swirl, 90.0f},
        {PARAM_SWIRL_ANGLE, ANGLE, -720.5, &RenderSettings::swirl, -720.5f},
        {PARAM_EVOLUTION, ANGLE, 180.0, &RenderSettings::evolution, 3.14159265f},
        // Not shown as a percent, yet used as hundredths like the percent sliders.
        {PARAM_LINE_WIDTH_VARIATION, SLIDER, 50.0, &RenderSettings::lineWidthVariation, 0.5f},
        {PARAM_TURBULENCE_AMOUNT, SLIDER, 33.3, &RenderSettings::turbulenceAmount, (float)(33.3 * 0.01)},
        {PARAM_SIZE, SLIDER, 4.5, &RenderSettings::size, 4.5f},
        {PARAM_VIEW_ANGLE, SLIDER, 40.0, &RenderSettings::viewAngle, 40.0f},
        {PARAM_DENSITY, SLIDER, 20000.9, &RenderSettings::density, 20000},
        {PARAM_SEED, SLIDER, 3.7, &RenderSettings::seed, 3},
        {PARAM_TURBULENCE_SEED, SLIDER, 12.9, &RenderSettings::turbulenceSeed, 12},
        {PARAM_DENSITY, SLIDER, 1e12, &RenderSettings::density, INT32_MAX},
        {PARAM_SHAPE, CHOICE, 1, &RenderSettings::shape, SHAPE_CIRCLE},
        {PARAM_SHAPE, CHOICE, 9, &RenderSettings::shape, SHAPE_LAYER},
        {PARAM_TIME_TYPE, CHOICE, 1, &RenderSettings::timeType, TIME_CURRENT},
        {PARAM_TIME_TYPE, CHOICE, 2, &RenderSettings::timeType, TIME_BIRTH_ONCE},
        {PARAM_TIME_TYPE, CHOICE, 7, &RenderSettings::timeType, TIME_RANDOM_LOOP},
        {PARAM_COLOR_MODE, CHOICE, 4, &RenderSettings::colorMode, COLOR_RANDOM_FROM_OVER_LIFE},
        {PARAM_TRANSFER_MODE, CHOICE, 8, &RenderSettings::transferMode, BLEND_COLOR_BURN},
        {PARAM_STAGGER_FROM, CHOICE, 2, &RenderSettings::staggerFrom, 2},
    };
    for (const auto& c : cases) {
        SettingsCall call;
        if (c.kind == SLIDER) call.params.Slider(c.index, c.value);
        if (c.kind == ANGLE) call.params.Angle(c.index, c.value);
        if (c.kind == CHOICE) call.params.Choice(c.index, (int)c.value);
        const RenderSettings s = call.Make();
        // Both sides are compared as float, so INT32_MAX is 2147483648 on either side.
        std::visit([&](auto field) { EXPECT_FLOAT_EQ((float)(s.*field), (float)c.expected) << "parameter " << c.index; },
                   c.field);
    }
}

TEST(Settings, GroupedFieldsAndFlags)
{
    SettingsCall call;
    call.params.Slider(PARAM_A_POSITION_Z, -250.0);
    call.params.Angle(PARAM_B_ROTATION_Y, 45.0);
    call.params.Slider(PARAM_B_SCALE_X, 150.0);
    call.params.Slider(PARAM_ROTATION_VAR_Z, 30.0);
    call.params.Slider(PARAM_SPIN_X, -720.0);
    call.params.Check(PARAM_SHOW_SOLID, true);
    call.params.Check(PARAM_FACE_CAMERA, true);
    const RenderSettings s = call.Make();
    EXPECT_EQ(s.planeA.position[2], -250.0f);
    // Untouched neighbours must read 0 or false, which shows that a value landed in its own axis
    // or flag and that nothing of Make's fill pattern is left.
    EXPECT_EQ(s.planeA.position[0], 0.0f);
    EXPECT_EQ(s.planeB.rotation[1], 45.0f);
    EXPECT_EQ(s.planeB.scale[0], 1.5f);
    EXPECT_EQ(s.rotationVariation[2], 30.0f);
    EXPECT_EQ(s.spin[0], -720.0f);
    EXPECT_TRUE(s.showSolid);
    EXPECT_TRUE(s.faceCamera);
    EXPECT_FALSE(s.autoOrient);
    EXPECT_FALSE(s.roundCap);
}

TEST(Settings, TimeAndResolution)
{
    // Row 1: 60060/30000 = 2.002 s and 30000/1001 = 29.97 frames a second. Row 2: a zero step
    // still gives 30, and 960 at 1/2 restores 1920. Row 3: a zero time scale gives 0 s and 30
    // frames a second; a zero denominator counts as factor 1, so the width stays 640, while 135 at
    // 1/4 becomes 540. Row 4: a zero numerator keeps the factor 0 but leaves the full width at
    // 640, and 361 at 1/3 becomes 1083.
    const struct {
        A_long time, step;
        A_u_long scale;
        PF_RationalScale dsx, dsy;
        A_long width, height;
        float seconds, fps, downsampleX;
        int32_t fullWidth, fullHeight;
    } cases[] = {
        {60060, 1001, 30000, {1, 1}, {1, 1}, 1920, 1080, 2.002f, 29.97003f, 1.0f, 1920, 1080},
        {15, 0, 30, {1, 2}, {1, 2}, 960, 540, 0.5f, 30.0f, 0.5f, 1920, 1080},
        {15, 1, 0, {1, 0}, {1, 4}, 640, 135, 0.0f, 30.0f, 1.0f, 640, 540},
        {15, 1, 30, {0, 1}, {1, 3}, 640, 361, 0.5f, 30.0f, 0.0f, 640, 1083},
    };
    for (const auto& c : cases) {
        SettingsCall call;
        call.in_data.current_time = c.time;
        call.in_data.time_step = c.step;
        call.in_data.time_scale = c.scale;
        call.in_data.downsample_x = c.dsx;
        call.in_data.downsample_y = c.dsy;
        call.output.width = c.width;
        call.output.height = c.height;
        const RenderSettings s = call.Make();
        EXPECT_FLOAT_EQ(s.timeSeconds, c.seconds) << c.time;
        EXPECT_FLOAT_EQ(s.framesPerSecond, c.fps) << c.step;
        EXPECT_EQ(s.downsampleX, c.downsampleX);
        EXPECT_EQ(s.outputWidth, c.width);
        EXPECT_EQ(s.fullWidth, c.fullWidth);
        EXPECT_EQ(s.fullHeight, c.fullHeight);
    }
}

TEST(Settings, RecordsCopiedOrDefaulted)
{
    GradientRecord gradient = DefaultGradient();
    gradient.count = 1;
    gradient.stops[0] = GradientStop{0.0f, 0.1f, 0.2f, 0.3f};
    CurveRecord curve = DefaultCurve(1.0f);
    curve.y[1] = 0.25f;

    SettingsCall call;
    const PF_Handle gradientHandle = call.Record(PARAM_COLOR_GRADIENT, &gradient, sizeof(gradient));
    const PF_Handle curveHandle = call.Record(PARAM_OPACITY_OVER_LIFE, &curve, sizeof(curve));
    const RenderSettings s = call.Make();
    EXPECT_EQ(std::memcmp(&s.gradient, &gradient, sizeof(gradient)), 0);
    EXPECT_EQ(std::memcmp(&s.opacityOverLife, &curve, sizeof(curve)), 0);
    const CurveRecord scaleDefault = DefaultCurve(2.0f);  // its handle is null
    EXPECT_EQ(std::memcmp(&s.scaleOverLife, &scaleDefault, sizeof(scaleDefault)), 0);
    // Each lock taken while copying must be matched by an unlock.
    EXPECT_TRUE(call.Unlocked(gradientHandle) && call.Unlocked(curveHandle));
    EXPECT_TRUE(call.host.ledger.misuse.empty());

    // Handles the host cannot lock give the defaults, and are not unlocked.
    SettingsCall unlockable;
    // All three parameters hold records, so getting a default back is due to the failed lock and
    // not to a null handle.
    const PF_Handle handles[] = {unlockable.Record(PARAM_COLOR_GRADIENT, &gradient, sizeof(gradient)),
                                 unlockable.Record(PARAM_OPACITY_OVER_LIFE, &curve, sizeof(curve)),
                                 unlockable.Record(PARAM_SCALE_OVER_LIFE, &curve, sizeof(curve))};
    unlockable.host.faults.lockYieldsNothing = true;
    const RenderSettings d = unlockable.Make();
    const GradientRecord gradientDefault = DefaultGradient();
    const CurveRecord opacityDefault = DefaultCurve(1.0f);
    EXPECT_EQ(std::memcmp(&d.gradient, &gradientDefault, sizeof(gradientDefault)), 0);
    EXPECT_EQ(std::memcmp(&d.opacityOverLife, &opacityDefault, sizeof(opacityDefault)), 0);
    // The stored curve was built with 1.0f, so a top of 2 comes from the scale's own default.
    EXPECT_EQ(d.scaleOverLife.top, 2.0f);
    // One empty lock each: a failed lock is not retried.
    for (PF_Handle handle : handles) EXPECT_EQ(FindHandle(unlockable.host, handle)->emptyLocks, 1);
    EXPECT_TRUE(unlockable.host.ledger.misuse.empty());

    // A handle shorter than its record is read only as far as it reaches; the rest is zero.
    SettingsCall shortHandle;
    // Only 24 bytes are stored, so the handle ends inside the record; what lies beyond must be 0
    // and not the 0xAB fill.
    shortHandle.Record(PARAM_COLOR_GRADIENT, &gradient, 24);
    const RenderSettings t = shortHandle.Make();
    EXPECT_EQ(std::memcmp(&t.gradient, &gradient, 24), 0);
    EXPECT_EQ(t.gradient.stops[1].position, 0.0f);
    EXPECT_EQ(t.gradient.selected, 0);
}
