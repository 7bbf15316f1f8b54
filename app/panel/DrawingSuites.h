// The host's drawing suites ("DRAWBOT Draw Suite" 1, "DRAWBOT Supplier Suite" 1, "DRAWBOT
// Surface Suite" 2, "DRAWBOT Path Suite" 1) and "PF Effect Custom UI Suite" 2, drawn with
// Cairo. Every pen, brush, font and path the effect is given is held in the host's ledger
// until the effect releases it.
#pragma once
#include <cairo.h>
#include <string>
#include <vector>
#include "DrawbotSuite.h"
#include "app/hosting/Host.h"

namespace hostapp {

// One segment of a path as the effect built it.
struct PathSegment {
    char op;  // 'M' move to, 'L' line to, 'A' arc, 'Z' close
    float x = 0, y = 0;  // the point, or an arc's centre
    float radius = 0, startAngle = 0, sweep = 0;  // arcs, in degrees
};

// One call that put paint on the surface, as recorded for tests.
struct DrawCall {
    std::string op;  // "PaintRect", "FillPath", "StrokePath", "DrawString"
    DRAWBOT_ColorRGBA color{};
    DRAWBOT_RectF32 rect{};           // PaintRect
    std::vector<PathSegment> path;    // FillPath, StrokePath
    DRAWBOT_FillType fillType = 0;    // FillPath
    float width = 0;                  // StrokePath: the pen's width
    std::u16string text;              // DrawString
    float fontSize = 0;
    DRAWBOT_PointF32 origin{};
    long objectsHeld = 0;             // drawing objects the effect held at the call
};

// What one draw event draws on: a Cairo context already clipped and scaled to panel
// coordinates. The event's contextH points at it for the whole event.
struct DrawingTarget {
    Host* host = nullptr;
    cairo_t* cairo = nullptr;
    std::vector<DrawCall>* calls = nullptr;  // where to record the calls, or null
};

inline PF_ContextH ContextHandle(DrawingTarget& target) { return reinterpret_cast<PF_ContextH>(&target); }

// The default font's size, in panel pixels.
constexpr float DEFAULT_FONT_SIZE = 10.0f;
// The font every picture is drawn in, so that pictures are the same on every machine.
constexpr const char* DEFAULT_FONT_FILE = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Registers the five suites; throws HostError when the default font cannot be loaded.
void RegisterDrawingSuites(Host& host);

// Sets cairo's font to the default font at size (panel pixels), as the supplier's font draws.
void UseDefaultFont(cairo_t* cairo, float size);

}  // namespace hostapp
