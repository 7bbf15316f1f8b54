// The drawing suites of the Effect Controls panel: a supplier makes pens, brushes,
// fonts and paths; a surface fills and strokes them. Objects are released through the supplier.
#pragma once
#include "A.h"
#include "AE_EffectSuites.h"

typedef struct DRAWBOT_SupplierRefOpaque* DRAWBOT_SupplierRef;
typedef struct DRAWBOT_SurfaceRefOpaque* DRAWBOT_SurfaceRef;
typedef struct DRAWBOT_ObjectRefOpaque* DRAWBOT_ObjectRef;
// Pens, brushes, fonts and paths are one type to the compiler, so a brush passed where a pen
// belongs still compiles. It also lets ReleaseObject take any of them.
typedef DRAWBOT_ObjectRef DRAWBOT_PenRef;
typedef DRAWBOT_ObjectRef DRAWBOT_BrushRef;
typedef DRAWBOT_ObjectRef DRAWBOT_FontRef;
typedef DRAWBOT_ObjectRef DRAWBOT_PathRef;
typedef A_UTF16Char DRAWBOT_UTF16Char;

struct DRAWBOT_ColorRGBA {
    float red, green, blue, alpha;
};

struct DRAWBOT_PointF32 {
    float x, y;
};

// Holds a size, not a right and bottom edge: a box from x 10 to x 30 has left 10 and width 20.
struct DRAWBOT_RectF32 {
    float left, top, width, height;
};

typedef A_long DRAWBOT_FillType;
// The rules differ where outlines overlap. With two nested rectangles drawn in the same direction,
// a point in the inner one is enclosed twice: even-odd sees an even count and leaves a hole,
// winding sees a count other than zero and fills it.
constexpr DRAWBOT_FillType kDRAWBOT_FillType_EvenOdd = 0;
constexpr DRAWBOT_FillType kDRAWBOT_FillType_Winding = 1;

typedef A_long DRAWBOT_TextAlignment;
constexpr DRAWBOT_TextAlignment kDRAWBOT_TextAlignment_Left = 0;
constexpr DRAWBOT_TextAlignment kDRAWBOT_TextAlignment_Center = 1;
constexpr DRAWBOT_TextAlignment kDRAWBOT_TextAlignment_Right = 2;

typedef A_long DRAWBOT_TextTruncation;
constexpr DRAWBOT_TextTruncation kDRAWBOT_TextTruncation_None = 0;
constexpr DRAWBOT_TextTruncation kDRAWBOT_TextTruncation_EndEllipsis = 1;

#define kDRAWBOT_DrawSuite "DRAWBOT Draw Suite"
#define kDRAWBOT_DrawSuite_Version1 1
struct DRAWBOT_DrawbotSuite1 {
    // Drawing starts here: one draw reference yields both the supplier that makes objects and the
    // surface that paints them.
    SPErr (*GetSupplier)(DRAWBOT_DrawRef in_drawbot_ref, DRAWBOT_SupplierRef* out_supplierP);
    SPErr (*GetSurface)(DRAWBOT_DrawRef in_drawbot_ref, DRAWBOT_SurfaceRef* out_surfaceP);
};

#define kDRAWBOT_SupplierSuite "DRAWBOT Supplier Suite"
#define kDRAWBOT_SupplierSuite_Version1 1
struct DRAWBOT_SupplierSuite1 {
    SPErr (*NewPen)(DRAWBOT_SupplierRef in_supplier_ref, const DRAWBOT_ColorRGBA* in_colorP, float in_size,
                    DRAWBOT_PenRef* out_penP);
    SPErr (*NewBrush)(DRAWBOT_SupplierRef in_supplier_ref, const DRAWBOT_ColorRGBA* in_colorP,
                      DRAWBOT_BrushRef* out_brushP);
    SPErr (*NewDefaultFont)(DRAWBOT_SupplierRef in_supplier_ref, float in_font_size, DRAWBOT_FontRef* out_fontP);
    // Ask for this size first and hand it to NewDefaultFont to match the panel's own text.
    SPErr (*GetDefaultFontSize)(DRAWBOT_SupplierRef in_supplier_ref, float* out_font_sizeF);
    SPErr (*NewPath)(DRAWBOT_SupplierRef in_supplier_ref, DRAWBOT_PathRef* out_pathP);
    // Call it once for each object a New function returned, also when leaving early after an
    // error.
    SPErr (*ReleaseObject)(DRAWBOT_ObjectRef in_obj_ref);
};

#define kDRAWBOT_SurfaceSuite "DRAWBOT Surface Suite"
#define kDRAWBOT_SurfaceSuite_Version2 2
struct DRAWBOT_SurfaceSuite2 {
    SPErr (*PaintRect)(DRAWBOT_SurfaceRef in_surface_ref, const DRAWBOT_ColorRGBA* in_colorP,
                       const DRAWBOT_RectF32* in_rectP);
    SPErr (*FillPath)(DRAWBOT_SurfaceRef in_surface_ref, DRAWBOT_BrushRef in_brush_ref, DRAWBOT_PathRef in_path_ref,
                      DRAWBOT_FillType in_fill_type);
    SPErr (*StrokePath)(DRAWBOT_SurfaceRef in_surface_ref, DRAWBOT_PenRef in_pen_ref, DRAWBOT_PathRef in_path_ref);
    // in_alignment_style places the text relative to in_originP: with right alignment the text
    // ends there. in_truncation_width matters only with a truncation style other than None.
    SPErr (*DrawString)(DRAWBOT_SurfaceRef in_surface_ref, DRAWBOT_BrushRef in_brush_ref,
                        DRAWBOT_FontRef in_font_ref, const DRAWBOT_UTF16Char* in_stringP,
                        const DRAWBOT_PointF32* in_originP, DRAWBOT_TextAlignment in_alignment_style,
                        DRAWBOT_TextTruncation in_truncation_style, float in_truncation_width);
    // A clip stays in force for later drawing, so wrap Clip in a push and a pop; without the pop
    // it also cuts whatever is drawn next.
    SPErr (*PushStateStack)(DRAWBOT_SurfaceRef in_surface_ref);
    SPErr (*PopStateStack)(DRAWBOT_SurfaceRef in_surface_ref);
    SPErr (*Clip)(DRAWBOT_SurfaceRef in_surface_ref, DRAWBOT_SupplierRef in_supplier_ref,
                  const DRAWBOT_RectF32* in_rectP);
};

#define kDRAWBOT_PathSuite "DRAWBOT Path Suite"
#define kDRAWBOT_PathSuite_Version1 1
struct DRAWBOT_PathSuite1 {
    SPErr (*MoveTo)(DRAWBOT_PathRef in_path_ref, float in_x, float in_y);
    SPErr (*LineTo)(DRAWBOT_PathRef in_path_ref, float in_x, float in_y);
    // Cubic curve from the current point: the first two points are controls, the third is where it
    // ends.
    SPErr (*BezierTo)(DRAWBOT_PathRef in_path_ref, const DRAWBOT_PointF32* in_pt1P,
                      const DRAWBOT_PointF32* in_pt2P, const DRAWBOT_PointF32* in_pt3P);
    SPErr (*AddRect)(DRAWBOT_PathRef in_path_ref, const DRAWBOT_RectF32* in_rectP);
    // Angles in degrees; the sweep runs from the start angle.
    SPErr (*AddArc)(DRAWBOT_PathRef in_path_ref, const DRAWBOT_PointF32* in_centerP, float in_radius,
                    float in_start_angle, float in_sweep);
    SPErr (*Close)(DRAWBOT_PathRef in_path_ref);
};

// The four suites the editors draw with, acquired together.
struct DRAWBOT_Suites {
    // Borrowed from the host: each suite is handed back with ReleaseSuite under the name and
    // version it was acquired with, and its pointer isn't used after that.
    const DRAWBOT_DrawbotSuite1* drawbot_suiteP;
    const DRAWBOT_SupplierSuite1* supplier_suiteP;
    const DRAWBOT_SurfaceSuite2* surface_suiteP;
    const DRAWBOT_PathSuite1* path_suiteP;
};
