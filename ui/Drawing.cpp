/*
 * Wraps the supplier and surface calls that the editors paint with. Shapes are built up in a
 * DrawPath and then passed to FillPath or StrokePath, which make a brush or pen for that one call;
 * PaintRect goes straight to the surface. When the supplier cannot make an object, the drawing
 * call returns without painting and reports no error, so callers have nothing to check. DrawPath
 * and SuppliedObject keep a reference to the DrawContext, which must outlive them and still have
 * its suites acquired when they are destroyed.
 */
#include "ui/Drawing.h"

namespace {

// A supplier object (pen, brush, font) released when it goes out of scope.
struct SuppliedObject {
    const DrawContext& context;
    DRAWBOT_ObjectRef object = nullptr;
    explicit SuppliedObject(const DrawContext& c) : context(c) {}
    ~SuppliedObject()
    {
        // The pointer starts null, so leaving the scope before anything was made releases nothing.
        if (object) context.suites.supplier_suiteP->ReleaseObject(object);
    }
    // A copy would hold the same pointer and release it a second time.
    SuppliedObject(const SuppliedObject&) = delete;
    SuppliedObject& operator=(const SuppliedObject&) = delete;
};

}  // namespace

DrawPath::DrawPath(const DrawContext& context) : context_(context)
{
    // A failed call resets the pointer to null, the value every other method tests before using
    // the path.
    if (context_.suites.supplier_suiteP->NewPath(context_.supplier, &path_) != kSPNoError) path_ = nullptr;
}

DrawPath::~DrawPath()
{
    if (path_) context_.suites.supplier_suiteP->ReleaseObject(path_);
}

void DrawPath::MoveTo(float x, float y)
{
    if (path_) context_.suites.path_suiteP->MoveTo(path_, x, y);
}

void DrawPath::LineTo(float x, float y)
{
    if (path_) context_.suites.path_suiteP->LineTo(path_, x, y);
}

void DrawPath::AddCircle(float x, float y, float radius)
{
    // AddArc takes the centre by address, so it needs a named local.
    const DRAWBOT_PointF32 centre{x, y};
    if (path_) context_.suites.path_suiteP->AddArc(path_, &centre, radius, 0.0f, 360.0f);
}

void DrawPath::AddRect(const DRAWBOT_RectF32& rect)
{
    // With left 10, top 20, width 30 and height 5 the corners are (10,20), (40,20), (40,25) and
    // (10,25); Close draws the fourth side.
    MoveTo(rect.left, rect.top);
    LineTo(rect.left + rect.width, rect.top);
    LineTo(rect.left + rect.width, rect.top + rect.height);
    LineTo(rect.left, rect.top + rect.height);
    Close();
}

void DrawPath::Close()
{
    if (path_) context_.suites.path_suiteP->Close(path_);
}

void PaintRect(const DrawContext& context, const DRAWBOT_ColorRGBA& color, const DRAWBOT_RectF32& rect)
{
    context.suites.surface_suiteP->PaintRect(context.surface, &color, &rect);
}

void FillPath(const DrawContext& context, const DrawPath& path, const DRAWBOT_ColorRGBA& color,
              DRAWBOT_FillType fillType)
{
    // A path that was never made is refused before a brush is created for it.
    if (!path.get()) return;
    SuppliedObject brush(context);
    if (context.suites.supplier_suiteP->NewBrush(context.supplier, &color, &brush.object) != kSPNoError) return;
    context.suites.surface_suiteP->FillPath(context.surface, brush.object, path.get(), fillType);
}

void StrokePath(const DrawContext& context, const DrawPath& path, const DRAWBOT_ColorRGBA& color, float width)
{
    if (!path.get()) return;
    SuppliedObject pen(context);
    if (context.suites.supplier_suiteP->NewPen(context.supplier, &color, width, &pen.object) != kSPNoError) return;
    context.suites.surface_suiteP->StrokePath(context.surface, pen.object, path.get());
}

void DrawText(const DrawContext& context, const char16_t* text, float size, const DRAWBOT_ColorRGBA& color,
              const DRAWBOT_PointF32& origin)
{
    SuppliedObject font(context);
    if (context.suites.supplier_suiteP->NewDefaultFont(context.supplier, size, &font.object) != kSPNoError) return;
    // Declared after the font, so it is released first; if making it fails, the font is still
    // released on return.
    SuppliedObject brush(context);
    if (context.suites.supplier_suiteP->NewBrush(context.supplier, &color, &brush.object) != kSPNoError) return;
    // No length is passed, so text must end with a zero character.
    context.suites.surface_suiteP->DrawString(context.surface, brush.object, font.object,
                                              reinterpret_cast<const DRAWBOT_UTF16Char*>(text), &origin,
                                              kDRAWBOT_TextAlignment_Left, kDRAWBOT_TextTruncation_None, 0.0f);
}
