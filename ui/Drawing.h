// The editors' drawing through the host's drawing suites. Every pen, brush, font and path is
// made for one call and released right after it, so nothing drawn holds host objects.
#pragma once
#include "DrawbotSuite.h"

struct DrawContext {
    DRAWBOT_Suites suites;
    DRAWBOT_SupplierRef supplier;
    DRAWBOT_SurfaceRef surface;
};

// A path made by the supplier, released when it goes out of scope. A path the supplier could
// not make ignores every segment and draws nothing.
class DrawPath {
public:
    explicit DrawPath(const DrawContext& context);
    ~DrawPath();
    DrawPath(const DrawPath&) = delete;
    DrawPath& operator=(const DrawPath&) = delete;

    void MoveTo(float x, float y);
    void LineTo(float x, float y);
    // A full circle: an arc of 360 degrees starting at 0.
    void AddCircle(float x, float y, float radius);
    // The rectangle's outline as a closed path of four lines.
    void AddRect(const DRAWBOT_RectF32& rect);
    void Close();

    DRAWBOT_PathRef get() const { return path_; }

private:
    const DrawContext& context_;
    DRAWBOT_PathRef path_ = nullptr;
};

void PaintRect(const DrawContext& context, const DRAWBOT_ColorRGBA& color, const DRAWBOT_RectF32& rect);
void FillPath(const DrawContext& context, const DrawPath& path, const DRAWBOT_ColorRGBA& color,
              DRAWBOT_FillType fillType);
void StrokePath(const DrawContext& context, const DrawPath& path, const DRAWBOT_ColorRGBA& color, float width);
// Text at origin, left-aligned, not truncated, in the supplier's default font at size.
void DrawText(const DrawContext& context, const char16_t* text, float size, const DRAWBOT_ColorRGBA& color,
              const DRAWBOT_PointF32& origin);
