/*
 * Draws a curve record as a graph and edits it in place from mouse positions. Drawing maps points
 * to pixels through one rectangle, while clicks, drags and the cursor use the same mapping shifted
 * by half a pixel, so the margins of both must change together. A click either resets, deletes, or
 * names the point that later drags move by its index. Insertion and the limits on dragging rely on
 * the points being sorted by x.
 */
#include "ui/CurveEditor.h"
#include <algorithm>
#include <cmath>
#include "params/DefaultRecords.h"
#include "params/Evaluate.h"
#include "params/RecordCounts.h"

namespace {

constexpr int MIN_POINTS = 2;
constexpr int SAMPLES = 60;                 // segments of the drawn curve
constexpr float SAME_X = 0.001f;            // a new point is dragged when it lies this close
constexpr float MIN_GAP = 0.005f;           // dragged inner points keep this far from their neighbours
constexpr float HIT_RADIUS_SQUARED = 64.0f; // within 8 pixels of a point

constexpr DRAWBOT_ColorRGBA BACKGROUND{0.15f, 0.15f, 0.15f, 1.0f};
constexpr DRAWBOT_ColorRGBA GRID{0.25f, 0.25f, 0.25f, 1.0f};
constexpr DRAWBOT_ColorRGBA FRAME{0.4f, 0.4f, 0.4f, 1.0f};
constexpr DRAWBOT_ColorRGBA AREA{0.25f, 0.55f, 0.55f, 0.6f};
constexpr DRAWBOT_ColorRGBA LINE{0.8f, 0.9f, 0.9f, 1.0f};
constexpr DRAWBOT_ColorRGBA POINT_OUTLINE{1.0f, 1.0f, 1.0f, 1.0f};
constexpr DRAWBOT_ColorRGBA END_POINT{0.3f, 0.7f, 0.7f, 1.0f};
constexpr DRAWBOT_ColorRGBA INNER_POINT{0.4f, 0.8f, 0.5f, 1.0f};
constexpr DRAWBOT_ColorRGBA POLYGON{0.6f, 0.6f, 0.6f, 0.5f};
constexpr DRAWBOT_ColorRGBA BUTTON{0.25f, 0.25f, 0.25f, 0.9f};
constexpr DRAWBOT_ColorRGBA BUTTON_OUTLINE{0.5f, 0.5f, 0.5f, 0.9f};
constexpr DRAWBOT_ColorRGBA BUTTON_TEXT{0.8f, 0.8f, 0.8f, 1.0f};

// The top of the value range as drawing and editing use it: 1 for a record without one.
float TopOf(const CurveRecord& c) { return c.top < 0.001f ? 1.0f : c.top; }

// Values above the top are drawn at the upper edge and negative ones at the lower. The divisor
// must come from TopOf, which replaces a top near zero.
float Level(float value, float top) { return ClampUnit(value / top); }

// The graph as drawn: half a pixel inside the mouse mapping's frame; the 22 pixels below hold the button.
struct Graph {
    float x, y, width, height;
};

// A control 200 wide and 126 high gives a graph of 192 by 100: 4 pixels go on each side and at the
// top, 22 at the bottom.
Graph GraphOf(const ControlRect& r) { return Graph{r.L + 4.5f, r.T + 4.5f, r.W - 8.0f, r.H - 26.0f}; }

DRAWBOT_PointF32 Drawn(const Graph& g, float t, float value, float top)
{
    return {g.x + g.width * t, g.y + (1.0f - Level(value, top)) * g.height};
}

struct CurvePoint {
    float x, value;
};

// In a control 200 wide starting at 0, a mouse at 100 gives (100 - 4) / 192 = 0.5. Positions
// outside the graph clamp to its edges, so a drag that leaves the control still yields a point on
// the graph.
CurvePoint MouseToCurve(const ControlRect& r, MousePoint m, float top)
{
    const float x = ClampUnit((m.h - (r.L + 4.0f)) / (r.W - 8.0f));
    const float value = ClampUnit(1.0f - (m.v - (r.T + 4.0f)) / (r.H - 26.0f)) * top;
    return {x, value};
}

// The same 42 by 16 area that DrawResetButton paints, half a pixel aside; the two must change
// together.
bool HitsReset(const ControlRect& r, MousePoint m)
{
    return r.R - 46.0f <= m.h && m.h <= r.R - 4.0f && r.B - 20.0f <= m.v && m.v <= r.B - 4.0f;
}

// The first point, in index order, within 8 pixels of the mouse, or -1.
int HitPoint(const ControlRect& r, MousePoint m, const CurveRecord& c)
{
    const float top = TopOf(c);
    const int n = CurvePointCount(c);
    for (int i = 0; i < n; ++i) {
        const float px = r.L + 4.0f + (r.W - 8.0f) * c.x[i];
        const float py = r.T + 4.0f + (1.0f - Level(c.y[i], top)) * (r.H - 26.0f);
        const float dh = m.h - px, dv = m.v - py;
        if (dh * dh + dv * dv < HIT_RADIUS_SQUARED) return i;
    }
    return -1;
}

void DrawGrid(const DrawContext& context, const Graph& g)
{
    for (int k = 1; k <= 3; ++k) {
        const float x = g.x + (float)k * g.width / 4.0f;
        DrawPath line(context);
        line.MoveTo(x, g.y);
        line.LineTo(x, g.y + g.height);
        StrokePath(context, line, GRID, 0.5f);
    }
    for (int k = 1; k <= 3; ++k) {
        const float y = g.y + (float)k * g.height / 4.0f;
        DrawPath line(context);
        line.MoveTo(g.x, y);
        line.LineTo(g.x + g.width, y);
        StrokePath(context, line, GRID, 0.5f);
    }
    DrawPath frame(context);
    frame.AddRect({g.x, g.y, g.width, g.height});
    StrokePath(context, frame, FRAME, 1.0f);
}

// Lines through the curve's value at t = k / 60, k = 0 to 60; the first starts the path when start is set.
void AddSamples(DrawPath& path, const Graph& g, const CurveRecord& c, bool start)
{
    const float top = TopOf(c);
    for (int k = 0; k <= SAMPLES; ++k) {
        const float t = (float)k / (float)SAMPLES;
        const DRAWBOT_PointF32 p = Drawn(g, t, EvaluateCurve(c, t), top);
        // The filled area passes start as false: its path already begins at the lower left corner,
        // and the first sample must join it with a line.
        if (k == 0 && start)
            path.MoveTo(p.x, p.y);
        else
            path.LineTo(p.x, p.y);
    }
}

void DrawCurve(const DrawContext& context, const Graph& g, const CurveRecord& c)
{
    {
        DrawPath area(context);
        area.MoveTo(g.x, g.y + g.height);
        AddSamples(area, g, c, false);
        area.LineTo(g.x + g.width, g.y + g.height);
        area.Close();
        FillPath(context, area, AREA, kDRAWBOT_FillType_Winding);
    }
    DrawPath line(context);
    AddSamples(line, g, c, true);
    StrokePath(context, line, LINE, 1.5f);
}

void DrawPoints(const DrawContext& context, const Graph& g, const CurveRecord& c)
{
    const float top = TopOf(c);
    const int n = CurvePointCount(c);
    for (int i = 0; i < n; ++i) {
        const bool end = i == 0 || i == n - 1;
        const DRAWBOT_PointF32 p = Drawn(g, c.x[i], c.y[i], top);
        DrawPath circle(context);
        circle.AddCircle(p.x, p.y, end ? 4.0f : 3.5f);
        // The outline goes first, so that the fill covers its inner half.
        StrokePath(context, circle, POINT_OUTLINE, 1.5f);
        FillPath(context, circle, end ? END_POINT : INNER_POINT, kDRAWBOT_FillType_Winding);
    }
    if (n < 2) return;
    DrawPath polygon(context);
    for (int i = 0; i < n; ++i) {
        const DRAWBOT_PointF32 p = Drawn(g, c.x[i], c.y[i], top);
        if (i == 0)
            polygon.MoveTo(p.x, p.y);
        else
            polygon.LineTo(p.x, p.y);
    }
    StrokePath(context, polygon, POLYGON, 0.5f);
}

void DrawResetButton(const DrawContext& context, const Graph& g)
{
    const DRAWBOT_RectF32 button{g.x + g.width - 42.0f, g.y + g.height + 2.0f, 42.0f, 16.0f};
    PaintRect(context, BUTTON, button);
    {
        DrawPath outline(context);
        outline.AddRect(button);
        StrokePath(context, outline, BUTTON_OUTLINE, 0.5f);
    }
    DrawText(context, u"RESET", 10.0f, BUTTON_TEXT, {button.left + 4.0f, button.top + 11.0f});
}

void DeletePoint(CurveRecord& c, int i)
{
    const int n = CurvePointCount(c);
    // The four arrays describe the same points and must shift together. Deleting index 1 of 4
    // points copies 2 to 1 and 3 to 2; the old last slot keeps its data but is no longer counted.
    for (int k = i; k < n - 1; ++k) {
        c.x[k] = c.x[k + 1];
        c.y[k] = c.y[k + 1];
        c.spare0[k] = c.spare0[k + 1];
        c.spare1[k] = c.spare1[k + 1];
    }
    c.count = n - 1;
}

// The point after every point not right of it; none with 16 points.
void InsertPoint(CurveRecord& c, CurvePoint p)
{
    const int n = CurvePointCount(c);
    if (n >= CURVE_MAX_POINTS) return;
    // With points at 0, 0.5 and 1, a new one at 0.5 goes to index 2, behind its equal.
    int at = 0;
    while (at < n && c.x[at] <= p.x) ++at;
    // Runs from the end down, so that each entry is copied before it is overwritten.
    for (int k = n; k > at; --k) {
        c.x[k] = c.x[k - 1];
        c.y[k] = c.y[k - 1];
        c.spare0[k] = c.spare0[k - 1];
        c.spare1[k] = c.spare1[k - 1];
    }
    c.x[at] = p.x;
    c.y[at] = p.value;
    c.spare0[at] = 0.0f;
    c.spare1[at] = 0.0f;
    c.count = n + 1;
}

// Finds the point to drag after InsertPoint, which does not report an index. The result is -1 when
// the curve was full and no existing point lies within 0.001 of x.
int FirstPointAt(const CurveRecord& c, float x)
{
    const int n = CurvePointCount(c);
    for (int i = 0; i < n; ++i)
        if (std::fabs(c.x[i] - x) <= SAME_X) return i;
    return -1;
}

}  // namespace

void CurveEditor::Draw(const DrawContext& context, const ControlRect& r, const CurveRecord* c)
{
    PaintRect(context, BACKGROUND, {r.L + 0.5f, r.T + 0.5f, r.W, r.H});
    const Graph g = GraphOf(r);
    DrawGrid(context, g);
    if (!c) return;
    DrawCurve(context, g, *c);
    DrawPoints(context, g, *c);
    DrawResetButton(context, g);
}

ClickOutcome CurveEditor::Click(const ControlRect& r, MousePoint m, A_long, A_long modifiers, CurveRecord& c)
{
    // A point in the lower right corner reaches into the button with its 8 pixel radius; testing
    // the button first lets it win there.
    if (HitsReset(r, m)) {
        c = DefaultCurve(c.top);
        return {CLICK_CHANGED, -1, true};
    }
    const int n = CurvePointCount(c);
    const int hit = HitPoint(r, m, c);
    if (hit >= 0) {
        // End points cannot be deleted: a Ctrl click on one falls through and starts a drag.
        if ((modifiers & PF_Mod_CMD_CTRL_KEY) && hit != 0 && hit != n - 1 && n > MIN_POINTS) {
            DeletePoint(c, hit);
            return {CLICK_CHANGED, -1, true};
        }
        return {CLICK_DRAG_STARTED, hit, false};
    }
    const CurvePoint p = MouseToCurve(r, m, TopOf(c));
    InsertPoint(c, p);
    const int dragged = FirstPointAt(c, p.x);
    if (dragged >= 0) return {CLICK_DRAG_STARTED, dragged, true};
    return {CLICK_CHANGED, -1, true};
}

void CurveEditor::Drag(const ControlRect& r, MousePoint m, int& i, CurveRecord& c)
{
    // The caller must pass an index from 0 to ItemCount - 1, as it is used unchecked below.
    const int n = CurvePointCount(c);
    const CurvePoint p = MouseToCurve(r, m, TopOf(c));
    c.y[i] = p.value;
    // End points lack a neighbour on one side, so only their value moves. An inner point between
    // neighbours at 0.2 and 0.6 stops at 0.205 and 0.595.
    if (i != 0 && i != n - 1) c.x[i] = std::max(std::min(p.x, c.x[i + 1] - MIN_GAP), c.x[i - 1] + MIN_GAP);
}

PF_CursorType CurveEditor::Cursor(const ControlRect& r, MousePoint m, const CurveRecord* c)
{
    // Tested in the same order as in Click, so the cursor matches what a click there would hit.
    if (HitsReset(r, m)) return PF_Cursor_ARROW;
    if (c && HitPoint(r, m, *c) >= 0) return PF_Cursor_FINGER_POINTER;
    return PF_Cursor_CROSSHAIRS;
}

int CurveEditor::ItemCount(const CurveRecord& c) { return CurvePointCount(c); }
