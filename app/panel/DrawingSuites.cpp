/*
 * Implements the drawing suites an effect uses to paint its controls, on top of a cairo context. A
 * draw event's context leads to a DrawingTarget, and the draw, supplier and surface references are
 * all that same pointer. Pens, brushes, fonts and paths are kept per host from their creation
 * until ReleaseObject, and the ledger tracks them for the same span. Paths only collect segments;
 * they become cairo paths when filled or stroked. When the target has a call list, painting
 * functions also append a description of what they drew.
 */
#include "app/panel/DrawingSuites.h"
#include <cairo-ft.h>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include "AE_EffectSuites.h"
#include "app/hosting/HostError.h"
#include "app/hosting/HostServices.h"
#include "app/press/EditSuites.h"

namespace hostapp {

namespace {

// One record serves all four kinds, so a field that does not belong to the kind keeps its default.
struct DrawObject {
    const char* kind;  // the ledger's name for it
    DRAWBOT_ColorRGBA color{};
    float width = 0;  // pens
    float size = 0;   // fonts
    std::vector<PathSegment> path;
};

// Find compares these by address, not by text, so a kind must be passed as one of these constants.
const char* const PEN = "drawing pen";
const char* const BRUSH = "drawing brush";
const char* const FONT = "drawing font";
const char* const PATH = "drawing path";

// The objects handed to the effect and not yet released, on this host.
struct DrawObjects {
    std::map<const void*, std::unique_ptr<DrawObject>> live;
};

DrawObjects& ObjectsOf(Host& host) { return HostExtension<DrawObjects>(host, "panel drawing objects"); }

std::string ColorText(const DRAWBOT_ColorRGBA& c)
{
    // A float takes at most 12 characters as %g, as in -1.17549e-38, so four of them with 8 of
    // punctuation and the final zero need 57 bytes.
    char text[96];
    std::snprintf(text, sizeof text, "(%g, %g, %g, %g)", c.red, c.green, c.blue, c.alpha);
    return text;
}

std::unique_ptr<DrawObject> NewObject(const char* kind, const DRAWBOT_ColorRGBA& color = {})
{
    auto object = std::make_unique<DrawObject>();
    object->kind = kind;
    object->color = color;
    return object;
}

DrawCall CallOf(const char* op, const DRAWBOT_ColorRGBA& color)
{
    DrawCall call;
    call.op = op;
    call.color = color;
    return call;
}

SPErr Hand(Host& host, std::unique_ptr<DrawObject> object, const std::string& description, DRAWBOT_ObjectRef* out)
{
    // Taken before the pointer is moved into the map. This address is at once the map key, the
    // ledger's handle and the reference the effect receives.
    DrawObject* raw = object.get();
    ObjectsOf(host).live.emplace(raw, std::move(object));
    LedgerHold(host, raw->kind, raw, description);
    *out = reinterpret_cast<DRAWBOT_ObjectRef>(raw);
    return kSPNoError;
}

// The live object of the kind behind ref, or null (noted as misuse).
DrawObject* Find(Host& host, DRAWBOT_ObjectRef ref, const char* kind, const char* call)
{
    // The reference is only compared as a key and not followed until it is found, so a released or
    // foreign pointer is noted as misuse instead of being read. A live object of the wrong kind is
    // refused the same way.
    auto& live = ObjectsOf(host).live;
    auto found = live.find(ref);
    if (found == live.end() || found->second->kind != kind) {
        LedgerMisuse(host, std::string(call) + " was given something that is not a live " + kind);
        return nullptr;
    }
    return found->second.get();
}

// The target of a supplier or surface reference, which is the draw event's target itself.
DrawingTarget* TargetOf(const void* ref) { return static_cast<DrawingTarget*>(const_cast<void*>(ref)); }

long HeldCount(Host& host) { return (long)ObjectsOf(host).live.size(); }

void Record(DrawingTarget* target, DrawCall call)
{
    if (!target->calls) return;
    // Counts the objects alive at the moment of this call, including the pen, brush, font or path
    // it uses.
    call.objectsHeld = HeldCount(*target->host);
    target->calls->push_back(std::move(call));
}

void SetSource(cairo_t* cr, const DRAWBOT_ColorRGBA& c) { cairo_set_source_rgba(cr, c.red, c.green, c.blue, c.alpha); }

constexpr double DEGREES = M_PI / 180.0;

// Replaces cairo's current path with the stored segments and leaves it there for the caller to
// fill or stroke. An arc that follows other segments is joined to them by a straight line, as
// cairo does whenever there is a current point.
void Trace(cairo_t* cr, const std::vector<PathSegment>& path)
{
    cairo_new_path(cr);
    for (const PathSegment& s : path) {
        switch (s.op) {
        case 'M':
            cairo_move_to(cr, s.x, s.y);
            break;
        case 'L':
            cairo_line_to(cr, s.x, s.y);
            break;
        case 'A': {
            // Segments keep angles in degrees, cairo wants radians. With y running down, a
            // positive sweep turns clockwise on screen.
            const double start = s.startAngle * DEGREES, end = (s.startAngle + s.sweep) * DEGREES;
            // cairo_arc raises the end angle by full turns until it passes the start, so a sweep
            // of -90 from 0 would come out as 270 degrees the other way. The negative variant
            // keeps the short arc.
            if (s.sweep >= 0)
                cairo_arc(cr, s.x, s.y, s.radius, start, end);
            else
                cairo_arc_negative(cr, s.x, s.y, s.radius, start, end);
            break;
        }
        case 'Z':
            cairo_close_path(cr);
            break;
        }
    }
}

// ---- Draw suite
SPErr GetSupplier(DRAWBOT_DrawRef ref, DRAWBOT_SupplierRef* out)
{
    // The supplier is the draw reference under another type, as is the surface below. Nothing is
    // created, so the effect has nothing to release for either.
    if (!ref || !out) return kSPSuiteNotFoundError;
    *out = reinterpret_cast<DRAWBOT_SupplierRef>(ref);
    return kSPNoError;
}

SPErr GetSurface(DRAWBOT_DrawRef ref, DRAWBOT_SurfaceRef* out)
{
    if (!ref || !out) return kSPSuiteNotFoundError;
    *out = reinterpret_cast<DRAWBOT_SurfaceRef>(ref);
    return kSPNoError;
}

const DRAWBOT_DrawbotSuite1 g_drawSuite = {GetSupplier, GetSurface};

// ---- Supplier suite
SPErr NewPen(DRAWBOT_SupplierRef, const DRAWBOT_ColorRGBA* color, float size, DRAWBOT_PenRef* out)
{
    // The supplier argument goes unused in these functions: a new object belongs to the current
    // host, not to the draw event, and outlives the event unless it is released.
    LockedHost host = LockCurrentHost();
    if (!host || !color || !out) return A_Err_PARAMETER;
    auto pen = NewObject(PEN, *color);
    pen->width = size;
    return Hand(*host, std::move(pen), "colour " + ColorText(*color) + ", width " + std::to_string(size), out);
}

SPErr NewBrush(DRAWBOT_SupplierRef, const DRAWBOT_ColorRGBA* color, DRAWBOT_BrushRef* out)
{
    LockedHost host = LockCurrentHost();
    if (!host || !color || !out) return A_Err_PARAMETER;
    auto brush = NewObject(BRUSH, *color);
    return Hand(*host, std::move(brush), "colour " + ColorText(*color), out);
}

SPErr NewDefaultFont(DRAWBOT_SupplierRef, float size, DRAWBOT_FontRef* out)
{
    LockedHost host = LockCurrentHost();
    if (!host || !out) return A_Err_PARAMETER;
    // Only the size is stored; the font face itself is chosen when DrawString draws.
    auto font = NewObject(FONT);
    font->size = size;
    return Hand(*host, std::move(font), "default font at size " + std::to_string(size), out);
}

SPErr GetDefaultFontSize(DRAWBOT_SupplierRef, float* out)
{
    if (!out) return A_Err_PARAMETER;
    *out = DEFAULT_FONT_SIZE;
    return kSPNoError;
}

SPErr NewPath(DRAWBOT_SupplierRef, DRAWBOT_PathRef* out)
{
    LockedHost host = LockCurrentHost();
    if (!host || !out) return A_Err_PARAMETER;
    // The path starts empty and is filled through the path suite.
    return Hand(*host, NewObject(PATH), "a path", out);
}

SPErr ReleaseObject(DRAWBOT_ObjectRef ref)
{
    LockedHost host = LockCurrentHost();
    if (!host) return A_Err_PARAMETER;
    auto& live = ObjectsOf(*host).live;
    // Looked up without a kind, since this one function releases pens, brushes, fonts and paths
    // alike.
    auto found = live.find(ref);
    if (found == live.end()) {
        LedgerMisuse(*host, "ReleaseObject was given a drawing object that is not handed out");
        return A_Err_PARAMETER;
    }
    // The ledger entry goes first because its kind is read from the object, which the erase frees.
    LedgerDrop(*host, found->second->kind, ref);
    live.erase(found);
    return kSPNoError;
}

const DRAWBOT_SupplierSuite1 g_supplierSuite = {NewPen, NewBrush, NewDefaultFont, GetDefaultFontSize, NewPath,
                                                ReleaseObject};

// ---- Surface suite
SPErr PaintRect(DRAWBOT_SurfaceRef surface, const DRAWBOT_ColorRGBA* color, const DRAWBOT_RectF32* rect)
{
    LockedHost host = LockCurrentHost();
    if (!host || !surface || !color || !rect) return A_Err_PARAMETER;
    DrawingTarget* target = TargetOf(surface);
    cairo_t* cr = target->cairo;
    // Cairo adds a rectangle to the current path, so anything left there would be filled along
    // with it.
    cairo_new_path(cr);
    // This rectangle holds a width and a height, unlike the PF_Rect in ClipTo, which holds right
    // and bottom edges.
    cairo_rectangle(cr, rect->left, rect->top, rect->width, rect->height);
    SetSource(cr, *color);
    cairo_fill(cr);
    DrawCall call = CallOf("PaintRect", *color);
    call.rect = *rect;
    Record(target, std::move(call));
    return kSPNoError;
}

// Fills or strokes a path with a brush or pen: paint is the cairo operation that uses the
// traced path, the paint object's colour and the call being recorded.
template <typename Paint>
SPErr PaintPath(DRAWBOT_SurfaceRef surface, DRAWBOT_ObjectRef paintRef, const char* paintKind, DRAWBOT_PathRef pathRef,
                const char* op, Paint paint)
{
    LockedHost host = LockCurrentHost();
    if (!host || !surface) return A_Err_PARAMETER;
    // Both references are looked up before either result is tested, so a call with two bad ones
    // notes two misuses. Nothing is drawn unless both are live.
    DrawObject* tool = Find(*host, paintRef, paintKind, op);
    DrawObject* path = Find(*host, pathRef, PATH, op);
    if (!tool || !path) return A_Err_PARAMETER;
    DrawingTarget* target = TargetOf(surface);
    Trace(target->cairo, path->path);
    SetSource(target->cairo, tool->color);
    DrawCall call = CallOf(op, tool->color);
    // The record gets its own copy of the segments, so it stays as drawn when the effect extends
    // or releases the path afterwards.
    call.path = path->path;
    // Runs before Record because it also adds its own detail to the call: the fill type or the
    // line width.
    paint(target->cairo, *tool, call);
    Record(target, std::move(call));
    return kSPNoError;
}

SPErr FillPath(DRAWBOT_SurfaceRef surface, DRAWBOT_BrushRef brushRef, DRAWBOT_PathRef pathRef, DRAWBOT_FillType type)
{
    return PaintPath(surface, brushRef, BRUSH, pathRef, "FillPath", [type](cairo_t* cr, const DrawObject&, DrawCall& call) {
        // Set on each fill because cairo keeps the rule between calls. Any type other than
        // even-odd fills by the winding rule.
        cairo_set_fill_rule(cr, type == kDRAWBOT_FillType_EvenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
        cairo_fill(cr);
        call.fillType = type;
    });
}

SPErr StrokePath(DRAWBOT_SurfaceRef surface, DRAWBOT_PenRef penRef, DRAWBOT_PathRef pathRef)
{
    return PaintPath(surface, penRef, PEN, pathRef, "StrokePath", [](cairo_t* cr, const DrawObject& pen, DrawCall& call) {
        // The width is in panel pixels and grows with the picture: a pen of 1.5 is 3 pixels wide
        // at scale 2.
        cairo_set_line_width(cr, pen.width);
        cairo_stroke(cr);
        call.width = pen.width;
    });
}

// Measures how far the pen moves, not the inked width, so trailing spaces count. The result
// depends on the font set on the context, so UseDefaultFont must come first.
double Advance(cairo_t* cr, const std::string& text)
{
    cairo_text_extents_t extents;
    cairo_text_extents(cr, text.c_str(), &extents);
    return extents.x_advance;
}

// The text cut at the end, with an ellipsis, until it fits width.
std::string Truncated(cairo_t* cr, std::string text, double width)
{
    const std::string ellipsis = "\xE2\x80\xA6";
    if (Advance(cr, text) <= width) return text;
    // Each round removes one whole UTF-8 character: first its continuation bytes, whose top bits
    // are 10, then its lead byte. For an e with an acute accent, bytes C3 A9, A9 goes in the inner
    // loop and C3 after it, so no half character remains. If not even one character fits, the
    // ellipsis is returned alone, however narrow the width.
    while (!text.empty() && Advance(cr, text + ellipsis) > width) {
        while (!text.empty() && ((unsigned char)text.back() & 0xC0) == 0x80) text.pop_back();
        if (!text.empty()) text.pop_back();  // the lead byte of the last character
    }
    return text + ellipsis;
}

SPErr DrawString(DRAWBOT_SurfaceRef surface, DRAWBOT_BrushRef brushRef, DRAWBOT_FontRef fontRef,
                 const DRAWBOT_UTF16Char* text, const DRAWBOT_PointF32* origin, DRAWBOT_TextAlignment alignment,
                 DRAWBOT_TextTruncation truncation, float truncationWidth)
{
    LockedHost host = LockCurrentHost();
    if (!host || !surface || !text || !origin) return A_Err_PARAMETER;
    DrawObject* brush = Find(*host, brushRef, BRUSH, "DrawString");
    DrawObject* font = Find(*host, fontRef, FONT, "DrawString");
    if (!brush || !font) return A_Err_PARAMETER;
    DrawingTarget* target = TargetOf(surface);
    cairo_t* cr = target->cairo;
    // Set before any measuring: truncation and alignment both depend on the size of this font.
    UseDefaultFont(cr, font->size);
    std::string utf8 = Utf8FromUtf16(text);
    // Cut before aligning, so that the shift below is measured on the text actually shown.
    if (truncation == kDRAWBOT_TextTruncation_EndEllipsis) utf8 = Truncated(cr, utf8, truncationWidth);
    // The origin is the left end, middle or right end of the text. With an origin at 100 and an
    // advance of 40, the text starts at 100, 80 or 60.
    double x = origin->x;
    if (alignment == kDRAWBOT_TextAlignment_Center) x -= Advance(cr, utf8) / 2.0;
    if (alignment == kDRAWBOT_TextAlignment_Right) x -= Advance(cr, utf8);
    cairo_new_path(cr);
    // The origin's y is the baseline, so the letters stand above it.
    cairo_move_to(cr, x, origin->y);
    SetSource(cr, brush->color);
    cairo_show_text(cr, utf8.c_str());
    DrawCall call = CallOf("DrawString", brush->color);
    // Records the effect's whole text up to its zero terminator, before any truncation. The origin
    // is likewise recorded as given, not shifted for alignment.
    for (const DRAWBOT_UTF16Char* p = text; *p; ++p) call.text += (char16_t)*p;
    call.fontSize = font->size;
    call.origin = *origin;
    Record(target, std::move(call));
    return kSPNoError;
}

SPErr PushStateStack(DRAWBOT_SurfaceRef surface)
{
    if (!surface) return A_Err_PARAMETER;
    // Saves the clip along with the rest of the cairo state. Each push needs its pop within the
    // same draw event, because DrawInto's own restore undoes a single level.
    cairo_save(TargetOf(surface)->cairo);
    return kSPNoError;
}

SPErr PopStateStack(DRAWBOT_SurfaceRef surface)
{
    if (!surface) return A_Err_PARAMETER;
    cairo_restore(TargetOf(surface)->cairo);
    return kSPNoError;
}

SPErr Clip(DRAWBOT_SurfaceRef surface, DRAWBOT_SupplierRef, const DRAWBOT_RectF32* rect)
{
    if (!surface || !rect) return A_Err_PARAMETER;
    cairo_t* cr = TargetOf(surface)->cairo;
    cairo_new_path(cr);
    cairo_rectangle(cr, rect->left, rect->top, rect->width, rect->height);
    // Cairo intersects the new clip with the one in force, so the effect can narrow its control's
    // area but not reach beyond it. Only PopStateStack brings the wider clip back.
    cairo_clip(cr);
    return kSPNoError;
}

const DRAWBOT_SurfaceSuite2 g_surfaceSuite = {PaintRect, FillPath, StrokePath, DrawString,
                                              PushStateStack, PopStateStack, Clip};

// ---- Path suite
SPErr AddSegment(DRAWBOT_PathRef ref, const PathSegment& segment, const char* call)
{
    LockedHost host = LockCurrentHost();
    if (!host) return A_Err_PARAMETER;
    // The call name is passed down so that a misuse is noted under the suite function the effect
    // called.
    DrawObject* path = Find(*host, ref, PATH, call);
    if (!path) return A_Err_PARAMETER;
    path->path.push_back(segment);
    return kSPNoError;
}

SPErr MoveTo(DRAWBOT_PathRef ref, float x, float y) { return AddSegment(ref, {'M', x, y}, "MoveTo"); }
SPErr LineTo(DRAWBOT_PathRef ref, float x, float y) { return AddSegment(ref, {'L', x, y}, "LineTo"); }

SPErr BezierTo(DRAWBOT_PathRef ref, const DRAWBOT_PointF32*, const DRAWBOT_PointF32*, const DRAWBOT_PointF32* end)
{
    // The editors draw no curves; a Bezier is drawn as its chord.
    if (!end) return A_Err_PARAMETER;
    return AddSegment(ref, {'L', end->x, end->y}, "BezierTo");
}

SPErr AddRect(DRAWBOT_PathRef ref, const DRAWBOT_RectF32* rect)
{
    if (!rect) return A_Err_PARAMETER;
    const float l = rect->left, t = rect->top, r = rect->left + rect->width, b = rect->top + rect->height;
    // Three lines are enough because closing the path draws the left edge. Left 10, top 20, width
    // 30 and height 40 give M 10,20, L 40,20, L 40,60, L 10,60 and Z. A bad path reference fails
    // at the first segment, so it is noted once and not five times.
    for (const PathSegment& s : {PathSegment{'M', l, t}, PathSegment{'L', r, t}, PathSegment{'L', r, b},
                                 PathSegment{'L', l, b}, PathSegment{'Z'}})
        if (SPErr err = AddSegment(ref, s, "AddRect")) return err;
    return kSPNoError;
}

SPErr AddArc(DRAWBOT_PathRef ref, const DRAWBOT_PointF32* centre, float radius, float start, float sweep)
{
    if (!centre) return A_Err_PARAMETER;
    // The point is the centre, not the start of the arc. Start and sweep stay in degrees, with the
    // sweep's sign intact, until Trace converts them.
    return AddSegment(ref, {'A', centre->x, centre->y, radius, start, sweep}, "AddArc");
}

SPErr Close(DRAWBOT_PathRef ref) { return AddSegment(ref, {'Z'}, "Close"); }

const DRAWBOT_PathSuite1 g_pathSuite = {MoveTo, LineTo, BezierTo, AddRect, AddArc, Close};

// ---- Custom UI suite: a draw event's context is its drawing target.
PF_Err GetDrawingReference(const PF_ContextH contextH, DRAWBOT_DrawRef* reference)
{
    // Only DrawInto fills in a context, so asking for a drawing reference during a click, drag or
    // cursor event ends here with an error.
    if (!contextH || !reference) return PF_Err_BAD_CALLBACK_PARAM;
    *reference = reinterpret_cast<DRAWBOT_DrawRef>(contextH);
    return PF_Err_NONE;
}

const PF_EffectCustomUISuite2 g_customUISuite = {GetDrawingReference};

// The default font, loaded once for the process.
cairo_font_face_t* DefaultFontFace()
{
    static std::once_flag once;
    static cairo_font_face_t* face = nullptr;
    // Runs once even when loading fails: face then stays null for the life of the process, and a
    // font installed later is not picked up until a restart.
    std::call_once(once, [] {
        FT_Library library = nullptr;
        FT_Face ftFace = nullptr;
        if (FT_Init_FreeType(&library) != 0 || FT_New_Face(library, DEFAULT_FONT_FILE, 0, &ftFace) != 0) return;
        // The cairo face goes on using the FreeType face, so neither it nor the library is
        // released here.
        face = cairo_ft_font_face_create_for_ft_face(ftFace, 0);
    });
    return face;
}

}  // namespace

void UseDefaultFont(cairo_t* cairo, float size)
{
    cairo_set_font_face(cairo, DefaultFontFace());
    cairo_set_font_size(cairo, size);
    // No hinting: glyphs fall where the outline puts them, on every machine alike.
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    // Leaves advances unrounded, so Advance can answer fractions of a pixel and text keeps its
    // proportions at each scale.
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_set_font_options(cairo, options);
    // Cairo copied the options when they were set, so this object can go at once.
    cairo_font_options_destroy(options);
}

void RegisterDrawingSuites(Host& host)
{
    // Checked before anything is registered: a missing font leaves the host without these suites,
    // and the code that draws text can count on a face.
    if (!DefaultFontFace())
        throw HostError(std::string("the panel's font ") + DEFAULT_FONT_FILE +
                        " cannot be loaded; install fonts-dejavu-core (tools/setup.sh)");
    // The tables are constants shared by all hosts; their functions find their state through the
    // current host or the drawing target.
    RegisterSuite(host, kDRAWBOT_DrawSuite, kDRAWBOT_DrawSuite_Version1, &g_drawSuite);
    RegisterSuite(host, kDRAWBOT_SupplierSuite, kDRAWBOT_SupplierSuite_Version1, &g_supplierSuite);
    RegisterSuite(host, kDRAWBOT_SurfaceSuite, kDRAWBOT_SurfaceSuite_Version2, &g_surfaceSuite);
    RegisterSuite(host, kDRAWBOT_PathSuite, kDRAWBOT_PathSuite_Version1, &g_pathSuite);
    RegisterSuite(host, kPFEffectCustomUISuite, kPFEffectCustomUISuiteVersion2, &g_customUISuite);
}

}  // namespace hostapp
