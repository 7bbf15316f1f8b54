// The gradient and curve editors through EffectMain: clicks, drags and their limits, the
// colour picker, and the events the effect must leave alone.
#include <gtest/gtest.h>
#include "params/DefaultRecords.h"
#include "params/Evaluate.h"
#include "tests/PanelFixture.h"

using namespace hostapp;

namespace {

// Panel coordinates are relative to the control area: with the 200-pixel controls, the
// gradient's stop at position p sits at x = 4.5 + 192 p, and a curve point (x, y) of top 1 at
// (4 + 192 x, 4 + 114 (1 - y)).
struct Gesture {
    // Type, position and Ctrl key are what a case varies; the click count is passed separately
    // when the gesture is sent.
    ControlEventType type;
    int x = 0, y = 0;
    bool ctrl = false;
};

const Gesture Click(int x, int y, bool ctrl = false) { return {ControlEventType::CLICK, x, y, ctrl}; }
const Gesture Drag(int x, int y) { return {ControlEventType::DRAG, x, y}; }

// Nine significant digits: the text reads back as the same float.
std::string Num(float v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", v);
    return text;
}

// Makes the parameter as a JSON fragment that begins with a comma, because the fixture puts it
// after other entries of the project. Each stop is position, red, green, blue; selected is an
// index, or -1 for no selection.
std::string StopsJson(const std::vector<std::array<float, 4>>& stops, int selected)
{
    std::string text = R"(, "Color Gradient": {"stops": [)";
    for (size_t i = 0; i < stops.size(); ++i) {
        text += i ? ", [" : "[";
        for (int c = 0; c < 4; ++c) text += (c ? ", " : "") + Num(stops[i][(size_t)c]);
        text += "]";
    }
    return text + "], \"selected\": " + std::to_string(selected) + "}";
}

// The curve counterpart of StopsJson, with x and y for each point. The name is an argument because
// two parameters hold curves.
std::string PointsJson(const char* name, const std::vector<std::array<float, 2>>& points)
{
    std::string text = std::string(", \"") + name + R"(": {"points": [)";
    for (size_t i = 0; i < points.size(); ++i)
        text += (i ? ", [" : "[") + Num(points[i][0]) + ", " + Num(points[i][1]) + "]";
    return text + "]}";
}

// Yellow, cyan and pink. Tests that build the fixture without parameters expect these stops too,
// so the list has to agree with the effect's default gradient.
const std::vector<std::array<float, 4>> DEFAULT_STOPS = {{0, 1, 1, 0}, {0.5f, 0, 1, 1}, {1, 1, 0.4f, 0.7f}};

struct GradientCase {
    const char* name;
    std::vector<std::array<float, 4>> stops;
    int selected;
    std::vector<Gesture> gestures;
    bool handled;  // the last gesture
    // The index of the stop that further drag events will move; no value means that the click
    // started no drag.
    std::optional<A_long> dragIndex;
    std::vector<float> positions;  // afterwards
    int selectedAfter;
};

TEST(GradientEditor, ClicksAndDragsEditTheStops)
{
    // A stop is hit in the bar as well as on its tab, so the click at (101, 10) finds the two
    // stops at x = 100.5 and takes index 1. In the drag case the first stop goes to (150 - 4.5) /
    // 192 = 0.758, beyond 0.5, and becomes index 1. Dragging on to x = 230 limits it to 1, equal
    // to the last stop, and equal positions don't swap. Deleting one of three stops leaves indices
    // 0 and 1, so the selection 2 clears; with two stops left, Ctrl deletes nothing and the click
    // acts as a plain one.
    const GradientCase cases[] = {
        {"a bar click away from the stops adds one and drags it", DEFAULT_STOPS, -1, {Click(52, 14)}, true, 1,
         {0, 47.5f / 192, 0.5f, 1}, 1},
        {"with eight stops a bar click adds none and clears the selection",
         {{0, 1, 0, 0}, {0.1f, 1, 0, 0}, {0.2f, 1, 0, 0}, {0.3f, 1, 0, 0}, {0.4f, 1, 0, 0}, {0.5f, 1, 0, 0},
          {0.6f, 1, 0, 0}, {1, 1, 0, 0}},
         3, {Click(160, 14)}, true, std::nullopt, {0, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 1}, -1},
        {"a Ctrl click deletes a stop; a selection past the end clears", DEFAULT_STOPS, 2, {Click(100, 30, true)},
         true, std::nullopt, {0, 1}, -1},
        {"a Ctrl click on one of two stops selects and drags it", {{0, 1, 1, 0}, {1, 0, 0, 1}}, -1,
         {Click(196, 30, true)}, true, 1, {0, 1}, 1},
        {"a stop dragged past its neighbour swaps with it; selection and drag follow", DEFAULT_STOPS, -1,
         {Click(5, 30), Drag(150, 20)}, true, 1, {0.5f, 145.5f / 192, 1}, 1},
        {"a stop dragged onto an equal position stays in place", DEFAULT_STOPS, -1,
         {Click(5, 30), Drag(150, 20), Drag(230, 90)}, true, 1, {0.5f, 1, 1}, 1},
        {"the first of two stops at one position wins the click", {{0, 1, 0, 0}, {0.5f, 0, 1, 0}, {0.5f, 0, 0, 1}}, -1,
         {Click(101, 10)}, true, 1, {0, 0.5f, 0.5f}, 1},
        {"below the tabs nothing is hit", DEFAULT_STOPS, -1, {Click(100, 39)}, false, std::nullopt, {0, 0.5f, 1}, -1},
    };
    for (const GradientCase& c : cases) {
        SCOPED_TRACE(c.name);
        PanelFixture fixture(StopsJson(c.stops, c.selected));
        const GradientRecord before = fixture.Gradient();
        ControlEventResult last;
        // The gestures run in order on one fixture, each on the record the one before it left; the
        // result of the last is what the case describes.
        for (const Gesture& g : c.gestures) last = fixture.Send(g.type, PARAM_COLOR_GRADIENT, g.x, g.y, 1, g.ctrl);
        const GradientRecord after = fixture.Gradient();
        EXPECT_EQ(last.handled, c.handled);
        // In this editor a handled click counts as a change even when no stop moves, since the
        // selection is part of the record.
        EXPECT_EQ(last.changed, c.handled);
        EXPECT_EQ(last.dragIndex, c.dragIndex);
        ASSERT_EQ(after.count, (int)c.positions.size());
        for (size_t i = 0; i < c.positions.size(); ++i) EXPECT_FLOAT_EQ(after.stops[i].position, c.positions[i]) << i;
        EXPECT_EQ(after.selected, c.selectedAfter);
        // With a single gesture the added stop is still where it was put and is the selected one;
        // after a drag its position would no longer tell where its colour was taken.
        if (c.gestures.size() == 1 && after.count > before.count) {
            // The new stop has the colour the gradient had where it was added.
            const int added = after.selected;
            // The colour is taken from the gradient before the click: the new gradient contains
            // the added stop and would just return that stop's own colour.
            const ColorRgb color = EvaluateGradient(before, after.stops[added].position);
            EXPECT_EQ(after.stops[added].red, color.r);
            EXPECT_EQ(after.stops[added].green, color.g);
            EXPECT_EQ(after.stops[added].blue, color.b);
        }
    }
}

TEST(GradientEditor, DeletionLeavesTheFormerLastStopInTheFreedSlot)
{
    PanelFixture fixture;
    // Ctrl click on the middle stop: the last stop moves from slot 2 to slot 1 and the count falls
    // to 2. Slot 2 is not cleared, so code that reads the stops has to go by the count.
    fixture.Send(ControlEventType::CLICK, PARAM_COLOR_GRADIENT, 100, 30, 1, true);
    const GradientRecord after = fixture.Gradient();
    EXPECT_EQ(after.count, 2);
    EXPECT_EQ(after.stops[1].blue, 0.7f);
    EXPECT_EQ(after.stops[2].blue, 0.7f);  // the freed slot keeps what was there before the shift
}

TEST(GradientEditor, DoubleClickOpensThePickerOnTheStopsColour)
{
    for (const bool confirm : {true, false}) {
        SCOPED_TRACE(confirm ? "confirmed" : "cancelled");
        PanelFixture fixture;
        // No value stands for a picker closed with Cancel.
        const std::optional<PickedColor> answer =
            confirm ? std::optional<PickedColor>(PickedColor{0.2f, 0.4f, 0.6f}) : std::nullopt;
        const ControlEventResult result =
            fixture.Send(ControlEventType::CLICK, PARAM_COLOR_GRADIENT, 100, 30, 2, false, answer);
        ASSERT_TRUE(result.picker.has_value());
        EXPECT_EQ(result.picker->title, "Pick Stop Color");
        // The picker opens with the colour of the clicked stop, the cyan one at 0.5.
        EXPECT_EQ(result.picker->sample, (PickedColor{0, 1, 1}));
        EXPECT_TRUE(result.handled);
        // Both answers count as a change: even when the picker is cancelled, the double click
        // selects the stop.
        EXPECT_TRUE(result.changed);
        // A double click must not start a drag, or later mouse moves would shift the stop whose
        // colour was being picked.
        EXPECT_EQ(result.dragIndex, std::nullopt);
        const GradientRecord after = fixture.Gradient();
        EXPECT_EQ(after.selected, 1);
        const PickedColor expected = confirm ? PickedColor{0.2f, 0.4f, 0.6f} : PickedColor{0, 1, 1};
        EXPECT_EQ((PickedColor{after.stops[1].red, after.stops[1].green, after.stops[1].blue}), expected);
    }
}

TEST(GradientEditor, CursorShowsWhatAClickWouldDo)
{
    PanelFixture fixture;
    // The three places, in order: on the middle stop at x = 100.5; in the bar at (60 - 4.5) / 192
    // = 0.289, away from the stops, where a click would add one; and below the tabs, where a click
    // does nothing.
    EXPECT_EQ(fixture.Send(ControlEventType::CURSOR, PARAM_COLOR_GRADIENT, 100, 30).cursor, PF_Cursor_FINGER_POINTER);
    EXPECT_EQ(fixture.Send(ControlEventType::CURSOR, PARAM_COLOR_GRADIENT, 60, 14).cursor, PF_Cursor_CROSSHAIRS);
    EXPECT_EQ(fixture.Send(ControlEventType::CURSOR, PARAM_COLOR_GRADIENT, 60, 39).cursor, PF_Cursor_ARROW);
}

struct CurveCase {
    const char* name;
    PF_ParamIndex param;
    std::vector<std::array<float, 2>> points;  // empty: the default
    std::vector<Gesture> gestures;
    // Kept apart from handled, which is true for every curve case: a Ctrl click on an end point is
    // handled but changes nothing. It is the effect's own report, not a comparison of points; the
    // sixteen-point case expects true with its points as they were.
    bool changed;  // the last gesture
    std::optional<A_long> dragIndex;
    std::vector<std::array<float, 2>> after;
};

TEST(CurveEditor, ClicksAndDragsEditThePoints)
{
    std::vector<std::array<float, 2>> sixteen;
    // Sixteen points is the most a curve takes; they lie at equal distances from 0 to 1, at half
    // height.
    for (int k = 0; k < 16; ++k) sixteen.push_back({(float)k / 15.0f, 0.5f});
    // On the opacity graph these points lie at (4, 4), (100, 61) and (196, 4), the positions the
    // gestures below click on.
    const std::vector<std::array<float, 2>> three = {{0, 1}, {0.5f, 0.5f}, {1, 1}};
    // A click at y = 100 has the value 1 - (100 - 4) / 114 = 18 / 114. Clicked outside the graph,
    // its x is limited to 0 or 1, where an end point already is; the new point goes in behind that
    // one, and the drag takes the first of the pair. The drag to (199, 200) would leave the graph,
    // so the inner point stops 0.005 before its neighbour, at 0.995, with the value 0. A scale
    // click at y = -30 is limited to 2, the top of that graph.
    const CurveCase cases[] = {
        {"a click in the graph adds the mouse's point and drags it", PARAM_OPACITY_OVER_LIFE, {}, {Click(100, 61)}, true,
         1, {{0, 1}, {0.5f, 0.5f}, {1, 1}}},
        {"a curve of sixteen points takes no new point", PARAM_OPACITY_OVER_LIFE, sixteen, {Click(10, 100)}, true,
         std::nullopt, sixteen},
        {"a Ctrl click deletes an inner point", PARAM_OPACITY_OVER_LIFE, three, {Click(100, 61, true)}, true,
         std::nullopt, {{0, 1}, {1, 1}}},
        {"a Ctrl click on an end point drags it without a change", PARAM_OPACITY_OVER_LIFE, three, {Click(4, 4, true)},
         false, 0, three},
        {"a click right of the graph adds a point at x = 1 and drags the former last point", PARAM_OPACITY_OVER_LIFE,
         {}, {Click(199, 100)}, true, 1, {{0, 1}, {1, 1}, {1, 18.0f / 114}}},
        {"a click left of the graph adds a second point at x = 0 and drags the first", PARAM_OPACITY_OVER_LIFE, {},
         {Click(0, 100)}, true, 0, {{0, 1}, {0, 18.0f / 114}, {1, 1}}},
        {"values above the top are kept at the top", PARAM_SCALE_OVER_LIFE, {}, {Click(100, -30)}, true, 1,
         {{0, 1}, {0.5f, 2}, {1, 1}}},
        {"reset restores the flat line at 1 and keeps the top", PARAM_SCALE_OVER_LIFE, {{0, 0.2f}, {0.3f, 1.5f}, {1, 2}},
         {Click(170, 128)}, true, std::nullopt, {{0, 1}, {1, 1}}},
        {"an inner point stops short of its neighbour", PARAM_OPACITY_OVER_LIFE, three,
         {Click(100, 61), Drag(199, 200)}, true, 1, {{0, 1}, {0.995f, 0}, {1, 1}}},
        {"an end point keeps its x", PARAM_OPACITY_OVER_LIFE, three, {Click(196, 4), Drag(100, 61)}, true, 2,
         {{0, 1}, {0.5f, 0.5f}, {1, 0.5f}}},
    };
    for (const CurveCase& c : cases) {
        SCOPED_TRACE(c.name);
        const char* name = c.param == PARAM_SCALE_OVER_LIFE ? "Scale over Life" : "Opacity over Life";
        // Without points the parameter is left out of the project, and the curve starts as the
        // default flat line at 1.
        PanelFixture fixture(c.points.empty() ? "" : PointsJson(name, c.points));
        ControlEventResult last;
        for (const Gesture& g : c.gestures) last = fixture.Send(g.type, c.param, g.x, g.y, 1, g.ctrl);
        const CurveRecord after = fixture.Curve(c.param);
        EXPECT_TRUE(last.handled);
        EXPECT_EQ(last.changed, c.changed);
        EXPECT_EQ(last.dragIndex, c.dragIndex);
        // The top belongs to the parameter, 2 for scale and 1 for opacity, and no edit may change
        // it, a reset included.
        EXPECT_EQ(after.top, c.param == PARAM_SCALE_OVER_LIFE ? 2.0f : 1.0f);
        ASSERT_EQ(after.count, (int)c.after.size());
        for (size_t i = 0; i < c.after.size(); ++i) {
            EXPECT_FLOAT_EQ(after.x[i], c.after[i][0]) << i;
            EXPECT_FLOAT_EQ(after.y[i], c.after[i][1]) << i;
        }
    }
}

TEST(CurveEditor, ResetGivesTheDefaultRecordByteForByte)
{
    // The curve starts with three points, one more than the default, so the reset also has to
    // overwrite the slot that falls out of use.
    PanelFixture fixture(PointsJson("Scale over Life", {{0, 0.2f}, {0.3f, 1.5f}, {1, 2}}));
    fixture.Send(ControlEventType::CLICK, PARAM_SCALE_OVER_LIFE, 170, 128);
    const CurveRecord after = fixture.Curve(PARAM_SCALE_OVER_LIFE);
    const CurveRecord expected = DefaultCurve(2.0f);
    // Comparing the whole record covers the slots beyond the count as well, which a comparison of
    // the points alone would miss.
    EXPECT_EQ(std::memcmp(&after, &expected, sizeof after), 0);
}

TEST(CurveEditor, CursorShowsWhatAClickWouldDo)
{
    PanelFixture fixture;
    // The reset button shows the plain arrow, although a click there does something. (6, 6) is two
    // pixels from the first point at (4, 4), near enough to grab it. (100, 61) is inside the
    // graph, far below the default line along its top, so a click there would add a point.
    EXPECT_EQ(fixture.Send(ControlEventType::CURSOR, PARAM_OPACITY_OVER_LIFE, 170, 128).cursor, PF_Cursor_ARROW);
    EXPECT_EQ(fixture.Send(ControlEventType::CURSOR, PARAM_OPACITY_OVER_LIFE, 6, 6).cursor, PF_Cursor_FINGER_POINTER);
    EXPECT_EQ(fixture.Send(ControlEventType::CURSOR, PARAM_OPACITY_OVER_LIFE, 100, 61).cursor, PF_Cursor_CROSSHAIRS);
}

}  // namespace
