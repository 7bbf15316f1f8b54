// The effect command protocol: commands, error codes, flags, and the records the
// host and an effect exchange on every call of the effect's entry point.
#pragma once
#include "A.h"
#include "SPBasic.h"

// C linkage keeps the exported name unmangled so it can be looked up by name, and default
// visibility keeps it exported even in a build that hides symbols.
#define PF_EXPORT extern "C" __attribute__((visibility("default")))

typedef A_long PF_Err;
typedef A_u_char PF_Boolean;
// The real value is the integer divided by 65536, so 90 degrees is stored as 5898240.
typedef A_long PF_Fixed;  // 16.16 fixed point
typedef A_FpLong PF_FpLong;
typedef A_FpShort PF_FpShort;
typedef A_long PF_ParamIndex;
typedef A_long PF_ParamValue;
typedef A_long PF_ParamFlags;
typedef A_long PF_ParamUIFlags;
typedef A_long PF_ParamType;
typedef A_long PF_ChangeFlags;
typedef A_long PF_PixelFormat;
typedef void* PF_ProgPtr;  // the host's reference to one effect instance
// Doubly indirect: the block is reached through the host's lock callback and is not addressed by
// the handle value itself.
typedef void** PF_Handle;
typedef PF_Handle PF_ArbitraryH;
typedef struct PF_ContextOpaque* PF_ContextH;
typedef void* PF_PixelPtr;
typedef const void* PF_CustomUIData;

// These lengths leave out the terminating zero; the arrays built from them add 1.
constexpr A_long PF_MAX_EFFECT_NAME_LEN = 31;
constexpr A_long PF_MAX_EFFECT_MSG_LEN = 255;
constexpr A_long PF_MAX_PARAM_NAME_LEN = 31;

// Effect API version announced by this SDK.
constexpr A_long PF_PLUG_IN_VERSION = 13;
constexpr A_long PF_PLUG_IN_SUBVERS = 28;

// ---- commands
enum PF_Cmd : A_long {
    // The numbers are the protocol between host and effect, so they are written out and must not
    // be renumbered.
    PF_Cmd_ABOUT = 0,
    PF_Cmd_GLOBAL_SETUP = 1,
    // Holds the place of value 2 so that the commands after it keep their numbers.
    PF_Cmd_UNUSED_0 = 2,
    PF_Cmd_GLOBAL_SETDOWN = 3,
    PF_Cmd_PARAMS_SETUP = 4,
    PF_Cmd_SEQUENCE_SETUP = 5,
    PF_Cmd_SEQUENCE_RESETUP = 6,
    PF_Cmd_SEQUENCE_FLATTEN = 7,
    PF_Cmd_SEQUENCE_SETDOWN = 8,
    PF_Cmd_DO_DIALOG = 9,
    PF_Cmd_FRAME_SETUP = 10,
    PF_Cmd_RENDER = 11,
    PF_Cmd_FRAME_SETDOWN = 12,
    PF_Cmd_USER_CHANGED_PARAM = 13,
    PF_Cmd_UPDATE_PARAMS_UI = 14,
    PF_Cmd_EVENT = 15,
    PF_Cmd_GET_EXTERNAL_DEPENDENCIES = 16,
    PF_Cmd_COMPLETELY_GENERAL = 17,
    PF_Cmd_QUERY_DYNAMIC_FLAGS = 18,
    PF_Cmd_AUDIO_RENDER = 19,
    PF_Cmd_AUDIO_SETUP = 20,
    PF_Cmd_AUDIO_SETDOWN = 21,
    PF_Cmd_ARBITRARY_CALLBACK = 22,
    PF_Cmd_SMART_PRE_RENDER = 23,
    PF_Cmd_SMART_RENDER = 24,
    // One past the last command, 25 here; a bound and not a command.
    PF_Cmd_NUM_CMDS
};

// ---- error codes
constexpr PF_Err PF_Err_NONE = 0;
constexpr PF_Err PF_Err_OUT_OF_MEMORY = 4;
constexpr PF_Err PF_Err_INTERNAL_STRUCT_DAMAGED = 512;
constexpr PF_Err PF_Err_INVALID_INDEX = 513;
constexpr PF_Err PF_Err_UNRECOGNIZED_PARAM_TYPE = 514;
constexpr PF_Err PF_Err_INVALID_CALLBACK = 515;
constexpr PF_Err PF_Err_BAD_CALLBACK_PARAM = 516;
// Not a fault but still nonzero, so code that compares with PF_Err_NONE stops on a cancel as it
// does on an error.
constexpr PF_Err PF_Interrupt_CANCEL = 517;

// ---- version encoding: major, minor, bug fix, stage, build
enum { PF_Stage_DEVELOP = 0, PF_Stage_ALPHA = 1, PF_Stage_BETA = 2, PF_Stage_RELEASE = 3 };
// Packs the build into bits 0 to 8, the stage into 9 and 10, the bug fix into 11 to 14, the minor
// version into 15 to 18 and the major version from 19 up. PF_Version(1, 2, 3, PF_Stage_RELEASE, 4)
// gives 524288 + 65536 + 6144 + 1536 + 4 = 597508. Nothing is masked, so a field that is too large
// spills into its neighbour: a minor version of 16 sets the lowest bit of the major one. Keep the
// stage up to 3, the minor and bug fix up to 15, and the build up to 511.
constexpr A_u_long PF_Version(A_u_long vers, A_u_long subvers, A_u_long bugvers, A_u_long stage, A_u_long build)
{
    return (vers << 19) | (subvers << 15) | (bugvers << 11) | (stage << 9) | build;
}

// ---- global out flags
constexpr A_long PF_OutFlag_NONE = 0;
constexpr A_long PF_OutFlag_NON_PARAM_VARY = 1L << 2;
// Goes together with return_msg: the flag asks the host to show the text placed there.
constexpr A_long PF_OutFlag_DISPLAY_ERROR_MESSAGE = 1L << 8;
constexpr A_long PF_OutFlag_CUSTOM_UI = 1L << 15;
constexpr A_long PF_OutFlag_DEEP_COLOR_AWARE = 1L << 25;

// These belong in out_flags2. Both sets are plain A_long values, so the compiler does not notice
// one used in the other's field.
constexpr A_long PF_OutFlag2_NONE = 0;
constexpr A_long PF_OutFlag2_I_USE_3D_CAMERA = 1L << 1;
constexpr A_long PF_OutFlag2_DEPENDS_ON_UNREFERENCED_MASKS = 1L << 19;
constexpr A_long PF_OutFlag2_SUPPORTS_THREADED_RENDERING = 1L << 27;

// ---- parameters
enum : PF_ParamType {
    // The type stored in param_type tells which member of PF_ParamDefUnion applies, for example
    // fs_d for PF_Param_FLOAT_SLIDER. The fixed signed underlying type is what lets -1 be a value
    // here.
    PF_Param_RESERVED = -1,
    PF_Param_LAYER = 0,
    PF_Param_SLIDER = 1,
    PF_Param_FIX_SLIDER = 2,
    PF_Param_ANGLE = 3,
    PF_Param_CHECKBOX = 4,
    PF_Param_COLOR = 5,
    PF_Param_POINT = 6,
    PF_Param_POPUP = 7,
    PF_Param_CUSTOM = 8,
    PF_Param_NO_DATA = 9,
    PF_Param_FLOAT_SLIDER = 10,
    PF_Param_ARBITRARY_DATA = 11,
    PF_Param_PATH = 12,
    PF_Param_GROUP_START = 13,
    PF_Param_GROUP_END = 14,
    PF_Param_BUTTON = 15,
};

constexpr PF_ParamFlags PF_ParamFlag_RESERVED1 = 1L << 0;
constexpr PF_ParamFlags PF_ParamFlag_CANNOT_TIME_VARY = 1L << 1;
constexpr PF_ParamFlags PF_ParamFlag_CANNOT_INTERP = 1L << 2;
constexpr PF_ParamFlags PF_ParamFlag_COLLAPSE_TWIRLY = 1L << 4;
// Bit 5, and the next flag is bit 6; they follow the shifts above although written in hexadecimal.
constexpr PF_ParamFlags PF_ParamFlag_START_COLLAPSED = 0x20;
constexpr PF_ParamFlags PF_ParamFlag_SUPERVISE = 0x40;

// For ui_flags, not flags. Both sets start at bit 0 and share the same integer type, so a flag put
// into the wrong field compiles but means something else.
constexpr PF_ParamUIFlags PF_PUI_NONE = 0;
constexpr PF_ParamUIFlags PF_PUI_TOPIC = 1L << 0;
constexpr PF_ParamUIFlags PF_PUI_CONTROL = 1L << 1;
constexpr PF_ParamUIFlags PF_PUI_STD_CONTROL_ONLY = 1L << 2;
constexpr PF_ParamUIFlags PF_PUI_NO_ECW_UI = 1L << 3;
constexpr PF_ParamUIFlags PF_PUI_ECW_SEPARATOR = 1L << 4;
constexpr PF_ParamUIFlags PF_PUI_DISABLED = 1L << 5;
constexpr PF_ParamUIFlags PF_PUI_DONT_ERASE_TOPIC = 1L << 6;
constexpr PF_ParamUIFlags PF_PUI_DONT_ERASE_CONTROL = 1L << 7;

// A_short rather than A_long, to match the display_flags field of PF_FloatSliderDef.
constexpr A_short PF_ValueDisplayFlag_NONE = 0;
constexpr A_short PF_ValueDisplayFlag_PERCENT = 1 << 0;
constexpr A_short PF_ValueDisplayFlag_PIXEL = 1 << 1;

constexpr PF_ChangeFlags PF_ChangeFlag_NONE = 0;
constexpr PF_ChangeFlags PF_ChangeFlag_CHANGED_VALUE = 1;

// Stored in the dephault field of a layer parameter's PF_LayerDef.
constexpr A_long PF_LayerDefault_MYSELF = -1;
constexpr A_long PF_LayerDefault_NONE = 0;

// ---- pixel formats: four channels each, in the order alpha, red, green, blue
constexpr PF_PixelFormat PF_PixelFormat_ARGB32 = 0x61726762;   // 8 bits per channel, white 255
constexpr PF_PixelFormat PF_PixelFormat_ARGB64 = 0x61726764;   // 16 bits per channel, white 32768
constexpr PF_PixelFormat PF_PixelFormat_ARGB128 = 0x61726766;  // 32-bit float per channel, white 1.0
constexpr PF_PixelFormat PF_PixelFormat_INVALID = 0x3f3f3f3f;

constexpr A_u_short PF_MAX_CHAN8 = 255;
// White is 32768 and not 65535, which makes half intensity exactly 16384. The value does not fit a
// signed 16-bit integer, hence the unsigned channels.
constexpr A_u_short PF_MAX_CHAN16 = 32768;

// The member order is the memory order, alpha first, so pixel buffers can be read through this
// struct; 4 bytes per pixel, against 8 for PF_Pixel16 and 16 for PF_PixelFloat.
struct PF_Pixel {
    A_u_char alpha, red, green, blue;
};
typedef PF_Pixel PF_Pixel8;
struct PF_Pixel16 {
    A_u_short alpha, red, green, blue;
};
// Floating-point channels can hold values above 1.0, so writing to an integer format needs
// clamping first.
struct PF_PixelFloat {
    PF_FpShort alpha, red, green, blue;
};
typedef PF_PixelFloat PF_Pixel32;

// The factor is num / den, so 1/2 means half resolution. Convert to floating point before
// dividing: in integers 1/2 is 0, and the unsigned den would turn a negative num into a large
// positive number.
struct PF_RationalScale {
    A_long num;
    A_u_long den;
};

struct PF_Rect {
    A_long left, top, right, bottom;
};
typedef PF_Rect PF_LRect;

struct PF_Point {
    A_long h, v;
};

// A buffer of pixels: rowbytes apart, the first row at data.
struct PF_LayerDef {
    void* reserved0;
    void* reserved1;
    A_long world_flags;
    // Untyped, and the struct has no field for the pixel format; PF_GetPixelFormat of the world
    // suite reports it.
    PF_PixelPtr data;
    // Counted in bytes, not pixels: with rowbytes 1600, row 3 starts 4800 bytes after data. Step
    // from row to row with a byte pointer, and do not assume that a row ends where its last pixel
    // does.
    A_long rowbytes;
    A_long width;
    A_long height;
    PF_Rect extent_hint;
    void* platform_ref;
    PF_RationalScale pix_aspect_ratio;
    A_long origin_x;
    A_long origin_y;
    // The spelling, used throughout these records, avoids the C++ keyword default.
    A_long dephault;  // a layer parameter's default: PF_LayerDefault_*
};
typedef PF_LayerDef PF_EffectWorld;

// ---- type-specific parts of a parameter definition
struct PF_SliderDef {
    PF_ParamValue value;
    A_char value_str[32];
    A_char value_desc[32];
    // The valid range bounds the values that can be entered, while the slider range below covers
    // only what dragging reaches.
    PF_ParamValue valid_min, valid_max;
    PF_ParamValue slider_min, slider_max;
    PF_ParamValue dephault;
};

struct PF_FloatSliderDef {
    PF_FpLong value;
    PF_FpLong phase;
    A_char value_desc[32];
    // The limits and the default are float while value is double, so a limit of 0.1 does not
    // compare equal to a value of 0.1.
    PF_FpShort valid_min, valid_max;
    PF_FpShort slider_min, slider_max;
    PF_FpShort dephault;
    // The number of decimal places displayed.
    A_short precision;
    A_short display_flags;
    A_u_long fs_flags;
    PF_FpShort curve_tolerance;
    PF_Boolean useExponent;
    PF_FpShort exponent;
};

struct PF_AngleDef {
    PF_Fixed value;  // degrees, 16.16
    // Fixed point like value: a default of 45 degrees is 45 * 65536 = 2949120.
    PF_Fixed dephault;
    PF_Fixed valid_min, valid_max;
};

struct PF_CheckBoxDef {
    PF_ParamValue value;
    PF_Boolean dephault;
    union {
        // Only the pointer is stored here, not a copy of the text.
        const A_char* nameptr;  // the label beside the box
    } u;
};

struct PF_PopupDef {
    PF_ParamValue value;  // 1-based
    // Has to agree with the number of pieces in namesptr: "Small|Medium|Large" goes with 3. The
    // default counts from 1 as value does, so 2 preselects Medium.
    A_short num_choices;
    A_short dephault;
    union {
        const A_char* namesptr;  // choices separated by '|'
    } u;
};

struct PF_ArbitraryDef {
    A_short id;
    A_short pad;
    // Handles to the effect's own data, which the host manages through the PF_Arbitrary_* calls
    // below.
    PF_ArbitraryH dephault;
    PF_ArbitraryH value;
    void* refconPV;
};

struct PF_ButtonDef {
    PF_ParamValue value;
    union {
        const A_char* namesptr;  // the button's label
    } u;
};

// All members share the same storage, so reading any but the one that matches param_type gives
// meaningless values.
union PF_ParamDefUnion {
    PF_LayerDef ld;
    PF_SliderDef sd;
    PF_FloatSliderDef fs_d;
    PF_AngleDef ad;
    PF_CheckBoxDef bd;
    PF_PopupDef pd;
    PF_ArbitraryDef arb_d;
    PF_ButtonDef button_d;
};

struct PF_ParamDef {
    // One storage cell with two uses: setting change_flags overwrites id, and the reverse.
    union {
        A_long id;
        PF_ChangeFlags change_flags;
    } uu;
    PF_ParamUIFlags ui_flags;
    A_short ui_width;
    A_short ui_height;
    PF_ParamType param_type;
    // Holds 31 characters and the terminator; a longer name has to be cut before it is copied in.
    A_char name[PF_MAX_PARAM_NAME_LEN + 1];
    PF_ParamFlags flags;
    A_long unused;
    PF_ParamDefUnion u;
};
typedef PF_ParamDef* PF_ParamDefPtr;
typedef PF_ParamDef** PF_ParamList;

// ---- custom user interface announcement
constexpr A_long PF_CustomEFlag_NONE = 0;
constexpr A_long PF_CustomEFlag_COMP = 1L << 0;
constexpr A_long PF_CustomEFlag_LAYER = 1L << 1;
constexpr A_long PF_CustomEFlag_EFFECT = 1L << 2;
constexpr A_long PF_CustomEFlag_PREVIEW = 1L << 3;

struct PF_CustomUIInfo {
    // A combination of PF_CustomEFlag_* bits naming the windows whose events the effect wants.
    A_long events;
    A_long comp_ui_width, comp_ui_height, comp_ui_alignment;
    A_long layer_ui_width, layer_ui_height, layer_ui_alignment;
    A_long preview_ui_width, preview_ui_height, preview_ui_alignment;
};

// ---- callbacks inside in_data
struct PF_InteractCallbacks {
    // Fills param with the parameter's value at what_time / time_scale seconds: 48 at a scale of
    // 24 is second 2. A successful checkout has to be matched by a checkin_param with the same
    // record.
    PF_Err (*checkout_param)(PF_ProgPtr effect_ref, PF_ParamIndex index, A_long what_time, A_long time_step,
                             A_u_long time_scale, PF_ParamDef* param);
    PF_Err (*checkin_param)(PF_ProgPtr effect_ref, PF_ParamDef* param);
    PF_Err (*add_param)(PF_ProgPtr effect_ref, PF_ParamIndex index, PF_ParamDefPtr def);
    // A nonzero result means that the render should stop; pass it on as the command's result.
    PF_Err (*abort)(PF_ProgPtr effect_ref);
    PF_Err (*progress)(PF_ProgPtr effect_ref, A_long current, A_long total);
    PF_Err (*register_ui)(PF_ProgPtr effect_ref, PF_CustomUIInfo* cust_info);
};

struct PF_ANSICallbacks {
    // Takes no buffer size, so the caller has to make sure that the result fits.
    A_long (*sprintf)(A_char* buffer, const A_char* format, ...);
    A_long (*strcpy)(A_char* dest, const A_char* src);
};

struct PF_UtilCallbacks {
    // A block made here is disposed of with host_dispose_handle and not with free or delete. Its
    // contents are reached through the pointer from host_lock_handle, and each lock is to be
    // balanced by an unlock.
    PF_Handle (*host_new_handle)(A_u_longlong size);
    void* (*host_lock_handle)(PF_Handle h);
    void (*host_unlock_handle)(PF_Handle h);
    void (*host_dispose_handle)(PF_Handle h);
    A_u_longlong (*host_get_handle_size)(PF_Handle h);
    PF_ANSICallbacks ansi;
};

// What the host tells the effect about one command.
struct PF_InData {
    PF_InteractCallbacks inter;
    PF_UtilCallbacks* utils;
    PF_ProgPtr effect_ref;
    A_long quality;
    struct {
        A_short major, minor;
    } version;
    A_long serial_num;
    A_long appl_id;  // 'PrMr' under the video editor
    A_long num_params;
    A_long reserved;
    A_long what_cpu;
    A_long what_fpu;
    // This and the other times count in units of 1 / time_scale second: 50 at a scale of 25 is
    // second 2.
    A_long current_time;
    A_long time_step;
    A_long total_time;
    A_long local_time_step;
    A_u_long time_scale;
    A_long field;
    PF_Fixed shutter_angle;
    A_long width;
    A_long height;
    PF_Rect extent_hint;
    A_long output_origin_x;
    A_long output_origin_y;
    // Rendering below full resolution shows up here as a ratio below 1, and lengths given in
    // full-size pixels must be multiplied by it.
    PF_RationalScale downsample_x;
    PF_RationalScale downsample_y;
    PF_RationalScale pixel_aspect_ratio;
    A_long in_flags;
    // The three data handles travel in a circle: the effect stores them in PF_OutData, and the
    // host hands them back here on later commands.
    PF_Handle global_data;
    PF_Handle sequence_data;
    PF_Handle frame_data;
    // The way to every suite acquired by name. AEFX_AcquireSuite tests it for null before use, and
    // AEGP_SuiteHandler refuses a null one.
    SPBasicSuite* pica_basicP;
    PF_Fixed shutter_phase;
};

// What the effect tells the host back.
struct PF_OutData {
    // Encoded with PF_Version.
    A_u_long my_version;
    A_char name[PF_MAX_EFFECT_NAME_LEN + 1];
    PF_Handle global_data;
    A_long num_params;
    PF_Handle sequence_data;
    A_long flat_sdata_size;
    PF_Handle frame_data;
    A_long width;
    A_long height;
    PF_Point origin;
    // Add flags with |=, as ReportSuiteError does, so that those already set survive.
    A_long out_flags;
    A_char return_msg[PF_MAX_EFFECT_MSG_LEN + 1];
    A_long out_flags2;
};

// ---- arbitrary data callbacks
enum : A_long {
    // The value in which_function selects the one member of the union in PF_ArbParamsExtra that is
    // valid for the call.
    PF_Arbitrary_NEW_FUNC = 0,
    PF_Arbitrary_DISPOSE_FUNC = 1,
    PF_Arbitrary_COPY_FUNC = 2,
    PF_Arbitrary_FLAT_SIZE_FUNC = 3,
    PF_Arbitrary_FLATTEN_FUNC = 4,
    PF_Arbitrary_UNFLATTEN_FUNC = 5,
    PF_Arbitrary_INTERP_FUNC = 6,
    PF_Arbitrary_COMPARE_FUNC = 7,
    PF_Arbitrary_PRINT_SIZE_FUNC = 8,
    PF_Arbitrary_PRINT_FUNC = 9,
    PF_Arbitrary_SCAN_FUNC = 10,
};

enum : A_long {
    // The outcome goes out through compareP; the function result remains a PF_Err.
    PF_ArbCompare_EQUAL = 0,
    PF_ArbCompare_LESS = 1,
    PF_ArbCompare_MORE = 2,
    PF_ArbCompare_NOT_EQUAL = 3,
};

struct PF_ArbParamsExtra {
    A_long which_function;
    A_short id;
    A_short padding;
    union {
        struct {
            void* refconPV;
            // A pointer to a handle marks an output: the effect creates the data and stores its
            // handle here. Plain PF_ArbitraryH fields are inputs.
            PF_ArbitraryH* arbPH;
        } new_func_params;
        struct {
            void* refconPV;
            PF_ArbitraryH arbH;
        } dispose_func_params;
        struct {
            void* refconPV;
            PF_ArbitraryH src_arbH;
            PF_ArbitraryH* dst_arbPH;
        } copy_func_params;
        struct {
            void* refconPV;
            PF_ArbitraryH arbH;
            // The size reported here is what the host goes by when it provides the buffer for
            // flattening, so both calls must agree on the layout.
            A_u_long* flat_data_sizePLu;
        } flat_size_func_params;
        struct {
            void* refconPV;
            PF_ArbitraryH arbH;
            // The capacity of flat_dataPV in bytes; writing must stay within it.
            A_u_long buf_sizeLu;
            void* flat_dataPV;
        } flatten_func_params;
        struct {
            void* refconPV;
            A_u_long buf_sizeLu;
            const void* flat_dataPV;
            PF_ArbitraryH* arbPH;
        } unflatten_func_params;
        struct {
            void* refconPV;
            PF_ArbitraryH left_arbH;
            PF_ArbitraryH right_arbH;
            // The position between the two values: 0 gives the left one, 1 the right one, and 0.25
            // lies a quarter of the way to the right.
            PF_FpLong tF;
            PF_ArbitraryH* interpPH;
        } interp_func_params;
        struct {
            void* refconPV;
            PF_ArbitraryH a_arbH;
            PF_ArbitraryH b_arbH;
            A_long* compareP;
        } compare_func_params;
        struct {
            void* refconPV;
            PF_ArbitraryH arbH;
            A_u_long* print_sizePLu;
        } print_size_func_params;
        struct {
            void* refconPV;
            A_long print_flags;
            PF_ArbitraryH arbH;
            A_u_long print_sizeLu;
            A_char* print_bufferPC;
        } print_func_params;
        struct {
            void* refconPV;
            const A_char* bufPC;
            A_u_long bytes_to_scanLu;
            PF_ArbitraryH* arbPH;
        } scan_func_params;
    } u;
};

// Extra record of PF_Cmd_USER_CHANGED_PARAM.
struct PF_UserChangedParamExtra {
    // Reaches the effect through the untyped extra argument of the entry point, so it may be cast
    // to this type only under that command.
    PF_ParamIndex param_index;
};

// ---- the two entry points a plug-in exports
typedef PF_Err (*PF_CmdEntryFunc)(PF_Cmd cmd, PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[],
                                 PF_LayerDef* output, void* extra);

// Checkout helpers, spelled as the effect calls them.
inline PF_Err PF_CHECKOUT_PARAM(PF_InData* in_data, PF_ParamIndex index, A_long t, A_long step, A_u_long scale,
                                PF_ParamDef* param)
{
    // Supplies effect_ref, which the host's callbacks take first, and returns the host's error
    // unchanged; the two helpers below do the same.
    return in_data->inter.checkout_param(in_data->effect_ref, index, t, step, scale, param);
}
inline PF_Err PF_CHECKIN_PARAM(PF_InData* in_data, PF_ParamDef* param)
{
    return in_data->inter.checkin_param(in_data->effect_ref, param);
}
inline PF_Err PF_ADD_PARAM(PF_InData* in_data, PF_ParamIndex index, PF_ParamDefPtr def)
{
    return in_data->inter.add_param(in_data->effect_ref, index, def);
}
