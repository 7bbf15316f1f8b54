// What the editors draw, call by call, and the panel picture they make.
#include <gtest/gtest.h>
#include "params/Evaluate.h"
#include "tests/PanelFixture.h"

using namespace hostapp;

namespace {

struct Rgba {
    float r, g, b, a;
};

void ExpectColor(const DRAWBOT_ColorRGBA& actual, Rgba expected, const std::string& what)
{
    EXPECT_EQ(actual.red, expected.r) << what;
    EXPECT_EQ(actual.green, expected.g) << what;
    EXPECT_EQ(actual.blue, expected.b) << what;
    EXPECT_EQ(actual.alpha, expected.a) << what;
}

void ExpectStroke(const DrawCall& call, Rgba color, float width, const std::string& what)
{
    EXPECT_EQ(call.op, "StrokePath") << what;
    ExpectColor(call.color, color, what);
    EXPECT_EQ(call.width, width) << what;
}

void ExpectFill(const DrawCall& call, Rgba color, const std::string& what)
{
    EXPECT_EQ(call.op, "FillPath") << what;
    ExpectColor(call.color, color, what);
    EXPECT_EQ(call.fillType, kDRAWBOT_FillType_Winding) << what;
}

// A pen or brush is made for each call and released after it: never more than the path, the
// pen or brush and (for text) the font are held.
void ExpectObjectsReleasedAfterUse(const std::vector<DrawCall>& calls)
{
    for (size_t i = 0; i < calls.size(); ++i) EXPECT_LE(calls[i].objectsHeld, 2) << "call " << i;
}

TEST(UiDrawing, GradientEditorDrawsBarOutlineAndTabs)
{
    PanelFixture fixture(R"(, "Color Gradient": {"stops": [[0, 1, 1, 0], [0.5, 0, 1, 1], [1, 1, 0.4, 0.7]], "selected": 1})");
    std::vector<DrawCall> calls;
    DrawControlArea(*fixture.panel, PARAM_COLOR_GRADIENT, 1, &calls);
    const PF_Rect frame = ControlOf(*fixture.panel, PARAM_COLOR_GRADIENT).controlFrame;
    const float L = (float)frame.left, T = (float)frame.top;
    const GradientRecord gradient = fixture.Gradient();

    // Background, 192 one-pixel columns, the bar's outline, and a fill and a stroke per stop.
    ASSERT_EQ(calls.size(), 1u + 192u + 1u + 3u * 2u);
    EXPECT_EQ(calls[0].op, "PaintRect");
    ExpectColor(calls[0].color, {0.15f, 0.15f, 0.15f, 1}, "background");
    EXPECT_EQ(calls[0].rect.left, L + 0.5f);
    EXPECT_EQ(calls[0].rect.width, 200.0f);
    EXPECT_EQ(calls[0].rect.height, 40.0f);
    for (int c = 0; c < 192; ++c) {
        const DrawCall& column = calls[1 + (size_t)c];
        const ColorRgb color = EvaluateGradient(gradient, (float)c / 191.0f);
        ASSERT_EQ(column.op, "PaintRect");
        ExpectColor(column.color, {color.r, color.g, color.b, 1}, "column " + std::to_string(c));
        EXPECT_EQ(column.rect.left, L + 4.5f + (float)c);
        EXPECT_EQ(column.rect.width, 1.0f);
        EXPECT_EQ(column.rect.height, 20.0f);
    }
    ExpectStroke(calls[193], {0.4f, 0.4f, 0.4f, 1}, 1.0f, "bar outline");
    ASSERT_EQ(calls[193].path.size(), 5u);
    EXPECT_EQ(calls[193].path[2].x, L + 4.5f + 192.0f);
    EXPECT_EQ(calls[193].path[2].y, T + 24.5f);
    for (int i = 0; i < 3; ++i) {
        const std::string stop = "stop " + std::to_string(i);
        const DrawCall& fill = calls[194 + 2 * (size_t)i];
        const GradientStop& s = gradient.stops[i];
        ExpectFill(fill, {s.red, s.green, s.blue, 1}, stop);
        if (i == 1)
            ExpectStroke(calls[195 + 2 * (size_t)i], {1, 1, 1, 1}, 1.5f, stop);
        else
            ExpectStroke(calls[195 + 2 * (size_t)i], {0.5f, 0.5f, 0.5f, 1}, 0.8f, stop);
        // The tab: its point on the stop's column two pixels under the bar, 8 wide, 10 tall, closed.
        const float x = L + 4.5f + 192.0f * s.position;
        const std::vector<PathSegment>& path = fill.path;
        ASSERT_EQ(path.size(), 6u);
        EXPECT_EQ(path[0].op, 'M');
        EXPECT_EQ(path[0].x, x);
        EXPECT_EQ(path[0].y, T + 26.5f);
        EXPECT_EQ(path[3].x, x + 4.0f);
        EXPECT_EQ(path[3].y, T + 36.5f);
        EXPECT_EQ(path[5].op, 'Z');
    }
    ExpectObjectsReleasedAfterUse(calls);
}

TEST(UiDrawing, CurveEditorDrawsGridCurvePointsAndReset)
{
    PanelFixture fixture(R"(, "Scale over Life": {"points": [[0, 1], [0.5, 1.5], [1, 1]]})");
    std::vector<DrawCall> calls;
    DrawControlArea(*fixture.panel, PARAM_SCALE_OVER_LIFE, 1, &calls);
    const PF_Rect frame = ControlOf(*fixture.panel, PARAM_SCALE_OVER_LIFE).controlFrame;
    const float gx = (float)frame.left + 4.5f, gy = (float)frame.top + 4.5f, gw = 192.0f, gh = 114.0f;

    // Background; 6 grid lines and the frame; area and line; stroke and fill per point; the
    // control polygon; the button's face, outline and text.
    ASSERT_EQ(calls.size(), 1u + 7u + 2u + 3u * 2u + 1u + 3u);
    EXPECT_EQ(calls[0].op, "PaintRect");
    for (size_t k = 1; k <= 6; ++k) ExpectStroke(calls[k], {0.25f, 0.25f, 0.25f, 1}, 0.5f, "grid " + std::to_string(k));
    EXPECT_EQ(calls[1].path[0].x, gx + gw / 4.0f);
    EXPECT_EQ(calls[4].path[0].y, gy + gh / 4.0f);
    ExpectStroke(calls[7], {0.4f, 0.4f, 0.4f, 1}, 1.0f, "frame");

    ExpectFill(calls[8], {0.25f, 0.55f, 0.55f, 0.6f}, "area");
    ASSERT_EQ(calls[8].path.size(), 1u + 61u + 1u + 1u);
    EXPECT_EQ(calls[8].path[0].y, gy + gh);
    EXPECT_EQ(calls[8].path.back().op, 'Z');
    ExpectStroke(calls[9], {0.8f, 0.9f, 0.9f, 1}, 1.5f, "curve");
    ASSERT_EQ(calls[9].path.size(), 61u);
    // With top 2 the value 1 lies halfway down the graph.
    EXPECT_EQ(calls[9].path[0].y, gy + 0.5f * gh);

    const Rgba endColor{0.3f, 0.7f, 0.7f, 1}, innerColor{0.4f, 0.8f, 0.5f, 1};
    for (size_t i = 0; i < 3; ++i) {
        const std::string point = "point " + std::to_string(i);
        const DrawCall& stroke = calls[10 + 2 * i];
        ExpectStroke(stroke, {1, 1, 1, 1}, 1.5f, point);
        ExpectFill(calls[11 + 2 * i], i == 1 ? innerColor : endColor, point);
        ASSERT_EQ(stroke.path.size(), 1u);
        EXPECT_EQ(stroke.path[0].op, 'A');
        EXPECT_EQ(stroke.path[0].radius, i == 1 ? 3.5f : 4.0f);
        EXPECT_EQ(stroke.path[0].startAngle, 0.0f);
        EXPECT_EQ(stroke.path[0].sweep, 360.0f);
    }
    EXPECT_EQ(calls[12].path[0].y, gy + (1.0f - 0.75f) * gh);
    ExpectStroke(calls[16], {0.6f, 0.6f, 0.6f, 0.5f}, 0.5f, "control polygon");
    EXPECT_EQ(calls[16].path.size(), 3u);

    EXPECT_EQ(calls[17].op, "PaintRect");
    ExpectColor(calls[17].color, {0.25f, 0.25f, 0.25f, 0.9f}, "button");
    EXPECT_EQ(calls[17].rect.left, gx + gw - 42.0f);
    EXPECT_EQ(calls[17].rect.top, gy + gh + 2.0f);
    ExpectStroke(calls[18], {0.5f, 0.5f, 0.5f, 0.9f}, 0.5f, "button outline");
    EXPECT_EQ(calls[19].op, "DrawString");
    EXPECT_EQ(calls[19].text, u"RESET");
    EXPECT_EQ(calls[19].fontSize, 10.0f);
    ExpectColor(calls[19].color, {0.8f, 0.8f, 0.8f, 1}, "text");
    EXPECT_EQ(calls[19].origin.x, gx + gw - 42.0f + 4.0f);
    EXPECT_EQ(calls[19].origin.y, gy + gh + 2.0f + 11.0f);
    ExpectObjectsReleasedAfterUse(calls);
}

// The default opacity curve, a flat line at the top, is drawn on the graph's top edge.
TEST(UiDrawing, OpacityAtFullIsDrawnOnTheTopEdge)
{
    PanelFixture fixture;
    std::vector<DrawCall> calls;
    DrawControlArea(*fixture.panel, PARAM_OPACITY_OVER_LIFE, 1, &calls);
    const float gy = (float)ControlOf(*fixture.panel, PARAM_OPACITY_OVER_LIFE).controlFrame.top + 4.5f;
    ASSERT_GT(calls.size(), 9u);
    for (const PathSegment& s : calls[9].path) EXPECT_EQ(s.y, gy);
}

uint8_t Channel(const RgbaImage& image, int x, int y, int c)
{
    return image.pixels[((size_t)y * (size_t)image.width + (size_t)x) * 4 + (size_t)c];
}

TEST(UiDrawing, TheDefaultPanelIsTheSamePictureEveryTime)
{
    RgbaImage first, second;
    for (RgbaImage* image : {&first, &second}) {
        PanelFixture fixture;
        *image = DrawPanel(*fixture.panel, 2);
    }
    ASSERT_EQ(first.width, second.width);
    ASSERT_EQ(first.height, second.height);
    EXPECT_TRUE(first.pixels == second.pixels);

    // Spot checks of what it shows, at twice the panel's size: the gradient's left end is yellow,
    // and the curve editor's background is the dark grey it paints.
    PanelFixture fixture;
    const PF_Rect bar = ControlOf(*fixture.panel, PARAM_COLOR_GRADIENT).controlFrame;
    const int bx = (bar.left + 6) * 2, by = (bar.top + 14) * 2;
    EXPECT_EQ(Channel(first, bx, by, 0), 255);
    EXPECT_EQ(Channel(first, bx, by, 1), 255);
    EXPECT_LT(Channel(first, bx, by, 2), 10);
    const PF_Rect curve = ControlOf(*fixture.panel, PARAM_OPACITY_OVER_LIFE).controlFrame;
    const int cx = (curve.left + 30) * 2 + 1, cy = (curve.bottom - 8) * 2;
    EXPECT_EQ(Channel(first, cx, cy, 0), 38);  // 0.15 of 255
    EXPECT_EQ(Channel(first, cx, cy, 3), 255);
}

}  // namespace
