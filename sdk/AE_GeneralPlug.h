// The host's project suites: layers, compositions, items, streams and effect handles.
#pragma once
#include "AE_Effect.h"

typedef A_long AEGP_PluginID;
typedef void* AEGP_GlobalRefcon;
typedef struct _AEGP_Layer* AEGP_LayerH;
typedef struct _AEGP_Comp* AEGP_CompH;
typedef struct _AEGP_Item* AEGP_ItemH;
typedef struct _AEGP_StreamRef* AEGP_StreamRefH;
typedef struct _AEGP_EffectRef* AEGP_EffectRefH;
typedef A_long AEGP_LayerIDVal;

// Says which clock the timePT given to AEGP_GetNewStreamValue runs on; the two differ once a layer
// is shifted or stretched in its composition.
enum AEGP_LTimeMode : A_long {
    AEGP_LTimeMode_LayerTime = 0,
    AEGP_LTimeMode_CompTime = 1,
};

enum AEGP_LayerStream : A_long {
    // -1 because 0 is already the anchor point: a zeroed variable names a real stream, not the
    // absence of one.
    AEGP_LayerStream_NONE = -1,
    AEGP_LayerStream_ANCHORPOINT = 0,
    AEGP_LayerStream_POSITION = 1,
    AEGP_LayerStream_SCALE = 2,
    AEGP_LayerStream_ROTATION = 3,
    AEGP_LayerStream_OPACITY = 4,
    AEGP_LayerStream_ZOOM = 5,
    AEGP_LayerStream_DEPTH_OF_FIELD = 6,
    AEGP_LayerStream_FOCUS_DISTANCE = 7,
    AEGP_LayerStream_APERTURE = 8,
    AEGP_LayerStream_BLUR_LEVEL = 9,
    AEGP_LayerStream_ORIENTATION = 10,
    AEGP_LayerStream_ROTATE_X = 11,
    AEGP_LayerStream_ROTATE_Y = 12,
};

typedef A_long AEGP_LayerFlags;
constexpr AEGP_LayerFlags AEGP_LayerFlag_NONE = 0;
constexpr AEGP_LayerFlags AEGP_LayerFlag_VIDEO_ACTIVE = 0x1;
constexpr AEGP_LayerFlags AEGP_LayerFlag_LAYER_IS_3D = 0x800;

// Alpha comes first, unlike DRAWBOT_ColorRGBA where it is last, so a positional initialiser can't
// be carried from one to the other.
struct AEGP_ColorVal {
    A_FpLong alphaF, redF, greenF, blueF;
};

// No tag tells which member holds the value; the caller must know it from the stream it asked for,
// such as one_d for opacity or layer_id for a layer parameter. Reading another member reinterprets
// the same bytes.
union AEGP_StreamVal2 {
    A_FloatPoint3 three_d;
    struct {
        A_FpLong x, y;
    } two_d;
    A_FpLong one_d;
    AEGP_ColorVal color;
    AEGP_LayerIDVal layer_id;
};

struct AEGP_StreamValue2 {
    AEGP_StreamRefH streamH;
    AEGP_StreamVal2 val;
};

#define kAEGPUtilitySuite "AEGP Utility Suite"
#define kAEGPUtilitySuiteVersion13 13
// Callers reach each function by its position in the table, so order and signatures must match the
// version asked for in AcquireSuite. The same holds for the suites below.
struct AEGP_UtilitySuite13 {
    A_Err (*AEGP_ReportInfo)(AEGP_PluginID aegp_plugin_id, const A_char* info_string);
    // Gives the plugin_id that the stream calls and AEGP_GetNewEffectForEffect need, so it has to
    // run before them.
    A_Err (*AEGP_RegisterWithAEGP)(AEGP_GlobalRefcon global_refcon, const A_char* plugin_name,
                                   AEGP_PluginID* plugin_id);
};

#define kAEGPPFInterfaceSuite "AEGP PF Interface Suite"
#define kAEGPPFInterfaceSuiteVersion1 1
struct AEGP_PFInterfaceSuite1 {
    A_Err (*AEGP_GetEffectLayer)(PF_ProgPtr effect_ref, AEGP_LayerH* layerPH);
    // The caller owns the new reference and gives it back with AEGP_DisposeEffect. It leads from
    // an effect's own PF_ProgPtr to AEGP_GetNewEffectStreamByIndex.
    A_Err (*AEGP_GetNewEffectForEffect)(AEGP_PluginID aegp_plugin_id, PF_ProgPtr effect_ref,
                                        AEGP_EffectRefH* effectPH);
    // The time comes in as a fraction: what_time 60 at time_scale 30 is two seconds.
    A_Err (*AEGP_ConvertEffectToCompTime)(PF_ProgPtr effect_ref, A_long what_time, A_u_long time_scale,
                                          A_Time* comp_timePT);
    A_Err (*AEGP_GetEffectCamera)(PF_ProgPtr effect_ref, const A_Time* comp_timePT, AEGP_LayerH* camera_layerPH);
    A_Err (*AEGP_GetEffectCameraMatrix)(PF_ProgPtr effect_ref, const A_Time* comp_timePT, A_Matrix4* camera_matrixP,
                                        A_FpLong* dst_to_planePF, A_short* plane_widthPL, A_short* plane_heightPL);
};

#define kAEGPStreamSuite "AEGP Stream Suite"
#define kAEGPStreamSuiteVersion11 11
struct AEGP_StreamSuite11 {
    A_Err (*AEGP_GetNewLayerStream)(AEGP_PluginID aegp_plugin_id, AEGP_LayerH layerH, AEGP_LayerStream which_stream,
                                    AEGP_StreamRefH* streamPH);
    A_Err (*AEGP_GetNewEffectStreamByIndex)(AEGP_PluginID aegp_plugin_id, AEGP_EffectRefH effect_refH,
                                            PF_ParamIndex param_index, AEGP_StreamRefH* streamPH);
    A_Err (*AEGP_DisposeStream)(AEGP_StreamRefH streamH);
    // What this puts into valueP goes back through AEGP_DisposeStreamValue. With pre_expression
    // true the value is the one before any expression is applied.
    A_Err (*AEGP_GetNewStreamValue)(AEGP_PluginID aegp_plugin_id, AEGP_StreamRefH streamH, AEGP_LTimeMode time_mode,
                                    const A_Time* timePT, A_Boolean pre_expression, AEGP_StreamValue2* valueP);
    A_Err (*AEGP_DisposeStreamValue)(AEGP_StreamValue2* valueP);
    A_Err (*AEGP_SetStreamValue)(AEGP_PluginID aegp_plugin_id, AEGP_StreamRefH streamH, AEGP_StreamValue2* valueP);
    A_Err (*AEGP_SetExpressionState)(AEGP_PluginID aegp_plugin_id, AEGP_StreamRefH streamH, A_Boolean enabledB);
    A_Err (*AEGP_SetExpression)(AEGP_PluginID aegp_plugin_id, AEGP_StreamRefH streamH,
                                const A_UTF16Char* expressionP);
};

#define kAEGPLayerSuite "AEGP Layer Suite"
#define kAEGPLayerSuiteVersion15 15
struct AEGP_LayerSuite15 {
    A_Err (*AEGP_GetLayerParentComp)(AEGP_LayerH layerH, AEGP_CompH* compPH);
    // Turns a layer_id read from a stream into a handle; the ID is looked up within the given
    // composition.
    A_Err (*AEGP_GetLayerFromLayerID)(AEGP_CompH parent_compH, AEGP_LayerIDVal id, AEGP_LayerH* layerPH);
    A_Err (*AEGP_GetLayerSourceItem)(AEGP_LayerH layerH, AEGP_ItemH* source_itemPH);
    // Takes one flag bit per call, so switching two flags needs two calls.
    A_Err (*AEGP_SetLayerFlag)(AEGP_LayerH layerH, AEGP_LayerFlags single_flag, A_Boolean valueB);
};

#define kAEGPItemSuite "AEGP Item Suite"
#define kAEGPItemSuiteVersion14 14
struct AEGP_ItemSuite14 {
    A_Err (*AEGP_GetItemDuration)(AEGP_ItemH itemH, A_Time* durationPT);
    A_Err (*AEGP_GetItemDimensions)(AEGP_ItemH itemH, A_long* widthPL, A_long* heightPL);
};

#define kAEGPEffectSuite "AEGP Effect Suite"
#define kAEGPEffectSuiteVersion4 4
struct AEGP_EffectSuite4 {
    A_Err (*AEGP_DisposeEffect)(AEGP_EffectRefH effectH);
};

#define kAEGPCompSuite "AEGP Comp Suite"
#define kAEGPCompSuiteVersion25 25
struct AEGP_CompSuite25 {
    // A composition is an item too, and this conversion lets AEGP_ItemSuite14 report its duration
    // and size.
    A_Err (*AEGP_GetItemFromComp)(AEGP_CompH compH, AEGP_ItemH* itemPH);
    A_Err (*AEGP_CreateNullInComp)(const A_UTF16Char* utf_nameZ, AEGP_CompH parent_compH,
                                   const A_Time* durationPT0, AEGP_LayerH* new_null_solidPH);
};
