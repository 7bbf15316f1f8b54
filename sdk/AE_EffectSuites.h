// Suites of the effect API, acquired by name and version from the basic suite.
#pragma once
#include "AE_Effect.h"

#define kPFANSISuite "PF ANSI Suite"
#define kPFANSISuiteVersion1 1
// Calls go through the position of each pointer, so the members must keep the order the host uses
// for this name and version. Another version needs its own struct and constant.
struct PF_ANSICallbacksSuite1 {
    A_long (*sprintf)(A_char* buffer, const A_char* format, ...);
    A_long (*strcpy)(A_char* dest, const A_char* src);
};

#define kPFWorldSuite "PF World Suite"
#define kPFWorldSuiteVersion2 2
struct PF_WorldSuite2 {
    // A world made here is given back through PF_DisposeWorld.
    PF_Err (*PF_NewWorld)(PF_ProgPtr effect_ref, A_long width, A_long height, PF_Boolean clear_pix,
                          PF_PixelFormat pixel_format, PF_EffectWorld* world);
    PF_Err (*PF_DisposeWorld)(PF_ProgPtr effect_ref, PF_EffectWorld* world);
    PF_Err (*PF_GetPixelFormat)(const PF_EffectWorld* world, PF_PixelFormat* pixel_format);
};

// Left incomplete on purpose of use as an opaque reference: it can be passed along but not looked
// into.
typedef struct DRAWBOT_DrawRefOpaque* DRAWBOT_DrawRef;

#define kPFEffectCustomUISuite "PF Effect Custom UI Suite"
#define kPFEffectCustomUISuiteVersion2 2
struct PF_EffectCustomUISuite2 {
    PF_Err (*PF_GetDrawingReference)(const PF_ContextH effect_contextH, DRAWBOT_DrawRef* referenceP);
};

#define kPFAppSuite "PF AE App Suite"
#define kPFAppSuiteVersion1 1
struct PFAppSuite1 {
    // Cancelling the dialog returns PF_Interrupt_CANCEL, so use result_colorP only after
    // PF_Err_NONE.
    PF_Err (*PF_AppColorPickerDialog)(const A_char* dialog_title, const PF_PixelFloat* sample_colorP,
                                      PF_Boolean use_ws_to_monitor_xform, PF_PixelFloat* result_colorP);
};
