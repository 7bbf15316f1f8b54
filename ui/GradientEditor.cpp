/*
 * Paints the gradient control and turns mouse positions into edits of the GradientRecord, which
 * holds all the state, including the selected index. Painting and hit testing both start from
 * BarOf, so a change of layout there moves both together. Click edits the record and describes the
 * result in a ClickOutcome, leaving the host's flags to the caller. A drag works on the item index
 * that Click returned, and Drag updates that index as the stop passes its neighbours. InsertStop
 * relies on the stops being in ascending position, and Drag restores that order after each move.
 */
#include "ui/GradientEditor.h"
#include <algorithm>
#include <cmath>
#include <utility>
#include "params/Evaluate.h"
#include "params/RecordCounts.h"

namespace {

constexpr float BAR_HEIGHT = 20.0f;
constexpr int MIN_STOPS = 2;
// A new stop is selected when it lies this close to the clicked position.
constexpr float SAME_POSITION = 0.001f;

constexpr DRAWBOT_ColorRGBA BACKGROUND{0.15f, 0.15f, 0.15f, 1.0f};
constexpr DRAWBOT_ColorRGBA BAR_OUTLINE{0.4f, 0.4f, 0.4f, 1.0f};
constexpr DRAWBOT_ColorRGBA SELECTED_OUTLINE{1.0f, 1.0f, 1.0f, 1.0f};
constexpr DRAWBOT_ColorRGBA STOP_OUTLINE{0.5f, 0.5f, 0.5f, 1.0f};

// The colour bar; drawing and hit tests share it (drawing's half-pixel offset is built in).
struct Bar {
    float x, y, width;
};

// For a control at L 0 and T 0 with W 208, the bar starts at (4.5, 4.5) and is 200 wide, leaving
// about 4 pixels on each side for the tabs of the end stops.
Bar BarOf(const ControlRect& r) { return Bar{r.L + 4.5f, r.T + 4.5f, r.W - 8.0f}; }

// Maps position 0 to the bar's left edge and 1 to its right edge; BarPosition is the inverse.
float StopX(const Bar& bar, const GradientStop& stop) { return bar.x + bar.width * stop.position; }

// The first stop, in index order, whose tab or bar column is under the mouse, or -1.
int HitStop(const ControlRect& r, MousePoint m, const GradientRecord& g)
{
    // The target is a little larger than the drawing: under 6 pixels to either side where the tab
    // reaches 4, and from T + 2.5 to T + 38.5 where bar and tab span T + 4.5 to T + 36.5.
    const Bar bar = BarOf(r);
    const int n = GradientStopCount(g);
    for (int i = 0; i < n; ++i)
        if (std::fabs(m.h - StopX(bar, g.stops[i])) < 6.0f && r.T + 2.5f <= m.v && m.v <= r.T + 38.5f) return i;
    return -1;
}

bool HitsBar(const ControlRect& r, MousePoint m)
{
    const Bar bar = BarOf(r);
    return bar.x <= m.h && m.h <= bar.x + bar.width && bar.y <= m.v && m.v <= bar.y + BAR_HEIGHT;
}

// Clamped, so a mouse dragged past either end of the bar gives exactly 0 or 1.
float BarPosition(const Bar& bar, float h) { return ClampUnit((h - bar.x) / bar.width); }

void DrawBar(const DrawContext& context, const Bar& bar, const GradientRecord& g)
{
    // One column per whole pixel of width. At least two, because the loop divides by n - 1; with
    // 200 columns the last is 199 / 199 = 1, the gradient's end.
    const int n = std::max(MIN_STOPS, (int)bar.width);
    for (int c = 0; c < n; ++c) {
        const ColorRgb color = EvaluateGradient(g, ClampUnit((float)c / (float)(n - 1)));
        PaintRect(context, {color.r, color.g, color.b, 1.0f}, {bar.x + (float)c, bar.y, 1.0f, BAR_HEIGHT});
    }
    DrawPath outline(context);
    outline.AddRect({bar.x, bar.y, bar.width, BAR_HEIGHT});
    StrokePath(context, outline, BAR_OUTLINE, 1.0f);
}

// An 8-pixel-wide tab under the bar pointing up at the stop's column.
void DrawStopMarker(const DrawContext& context, const Bar& bar, const GradientStop& stop, bool selected)
{
    const float x = StopX(bar, stop);
    const float y = bar.y + 22.0f;
    DrawPath marker(context);
    marker.MoveTo(x, y);
    marker.LineTo(x - 4.0f, y + 4.0f);
    marker.LineTo(x - 4.0f, y + 10.0f);
    marker.LineTo(x + 4.0f, y + 10.0f);
    marker.LineTo(x + 4.0f, y + 4.0f);
    marker.Close();
    FillPath(context, marker, {stop.red, stop.green, stop.blue, 1.0f}, kDRAWBOT_FillType_Winding);
    if (selected)
        StrokePath(context, marker, SELECTED_OUTLINE, 1.5f);
    else
        StrokePath(context, marker, STOP_OUTLINE, 0.8f);
}

// Closes the gap by moving the later stops down one. A selection now past the end is cleared: with
// three stops and the last one selected, deleting any stop leaves count 2 and selected 2, which
// becomes -1. Callers check the minimum number of stops.
void DeleteStop(GradientRecord& g, int i)
{
    const int n = GradientStopCount(g);
    for (int k = i; k < n - 1; ++k) g.stops[k] = g.stops[k + 1];
    g.count = n - 1;
    if (g.selected >= g.count) g.selected = -1;
}

// A stop at t with the colour the gradient had there, after every stop not past t; none with 8 stops.
void InsertStop(GradientRecord& g, float t)
{
    const int n = GradientStopCount(g);
    // Sampled before the array changes, so the new stop takes the colour already shown at t.
    const ColorRgb c = EvaluateGradient(g, t);
    if (n >= GRADIENT_MAX_STOPS) return;
    int at = 0;
    while (at < n && g.stops[at].position <= t) ++at;
    // Copies from the top down so that no stop is overwritten before it has moved. With positions
    // 0, 0.5 and 1 and t = 0.5, at is 2 and only the last stop moves.
    for (int k = n; k > at; --k) g.stops[k] = g.stops[k - 1];
    g.stops[at] = GradientStop{t, c.r, c.g, c.b};
    g.count = n + 1;
}

int FirstStopAt(const GradientRecord& g, float t)
{
    const int n = GradientStopCount(g);
    for (int i = 0; i < n; ++i)
        if (std::fabs(g.stops[i].position - t) <= SAME_POSITION) return i;
    return -1;
}

// Swaps stops i and j (neighbours); the selection follows the stop at i.
void SwapStops(GradientRecord& g, int i, int j)
{
    std::swap(g.stops[i], g.stops[j]);
    if (g.selected == i) g.selected = j;
}

}  // namespace

void GradientEditor::Draw(const DrawContext& context, const ControlRect& r, const GradientRecord* g)
{
    PaintRect(context, BACKGROUND, {r.L + 0.5f, r.T + 0.5f, r.W, r.H});
    if (!g || GradientStopCount(*g) == 0) return;
    const Bar bar = BarOf(r);
    DrawBar(context, bar, *g);
    const int n = GradientStopCount(*g);
    for (int i = 0; i < n; ++i) DrawStopMarker(context, bar, g->stops[i], i == g->selected);
}

ClickOutcome GradientEditor::Click(const ControlRect& r, MousePoint m, A_long clicks, A_long modifiers,
                                   GradientRecord& g)
{
    // Stops are tested before the bar, because a stop's column crosses the bar and would otherwise
    // count as a click on empty bar.
    const int hit = HitStop(r, m, g);
    if (hit >= 0) {
        // With only two stops left, a Ctrl click falls through and selects the stop like a plain
        // click.
        if ((modifiers & PF_Mod_CMD_CTRL_KEY) && GradientStopCount(g) > MIN_STOPS) {
            DeleteStop(g, hit);
            return {CLICK_CHANGED, -1, true};
        }
        g.selected = hit;
        const GradientStop& stop = g.stops[hit];
        if (clicks >= 2) return {CLICK_PICK_COLOR, hit, true, stop.red, stop.green, stop.blue};
        return {CLICK_DRAG_STARTED, hit, true};
    }
    if (!HitsBar(r, m)) return {};
    const float t = BarPosition(BarOf(r), m.h);
    InsertStop(g, t);
    // Looked up by position because InsertStop does not return an index. When the gradient was
    // full, this selects a stop already at t, or nothing, and then no drag starts.
    g.selected = FirstStopAt(g, t);
    if (g.selected >= 0) return {CLICK_DRAG_STARTED, g.selected, true};
    return {CLICK_CHANGED, -1, true};
}

void GradientEditor::Drag(const ControlRect& r, MousePoint m, int& i, GradientRecord& g)
{
    const int n = GradientStopCount(g);
    g.stops[i].position = BarPosition(BarOf(r), m.h);
    for (; i > 0 && g.stops[i - 1].position > g.stops[i].position; --i) SwapStops(g, i, i - 1);
    for (; i < n - 1 && g.stops[i + 1].position < g.stops[i].position; ++i) SwapStops(g, i, i + 1);
}

PF_CursorType GradientEditor::Cursor(const ControlRect& r, MousePoint m, const GradientRecord* g)
{
    // Same order as in Click, so the pointer shows what a click would act on.
    if (g && HitStop(r, m, *g) >= 0) return PF_Cursor_FINGER_POINTER;
    if (HitsBar(r, m)) return PF_Cursor_CROSSHAIRS;
    return PF_Cursor_ARROW;
}

int GradientEditor::ItemCount(const GradientRecord& g) { return GradientStopCount(g); }
