// Events of an effect's own controls in the Effect Controls panel.
#pragma once
#include "AE_Effect.h"

enum : A_long {
    PF_Event_NEW_CONTEXT = 0,
    PF_Event_ACTIVATE = 1,
    PF_Event_DO_CLICK = 2,
    PF_Event_DRAG = 3,
    PF_Event_DRAW = 4,
    PF_Event_DEACTIVATE = 5,
    PF_Event_CLOSE_CONTEXT = 6,
    PF_Event_IDLE = 7,
    PF_Event_KEYDOWN = 8,
    PF_Event_ADJUST_CURSOR = 9,
};
typedef A_long PF_EventType;

enum : A_long {
    PF_EA_NONE = 0,
    PF_EA_PARAM_TITLE = 1,
    PF_EA_CONTROL = 2,
};

enum : A_long {
    PF_Window_COMP = 0,
    PF_Window_LAYER = 1,
    PF_Window_EFFECT = 2,
};

constexpr A_long PF_Mod_NONE = 0;
// Each modifier has its own bit, so held keys add up: Shift with Cmd/Ctrl gives 0x300. Test for
// one key with &, since == fails as soon as a second key is down.
constexpr A_long PF_Mod_CMD_CTRL_KEY = 0x100;
constexpr A_long PF_Mod_SHIFT_KEY = 0x200;
constexpr A_long PF_Mod_OPT_ALT_KEY = 0x800;

constexpr A_long PF_EO_NONE = 0;
constexpr A_long PF_EO_HANDLED_EVENT = 1;

typedef A_long PF_CursorType;
constexpr PF_CursorType PF_Cursor_NONE = 0;
constexpr PF_CursorType PF_Cursor_CUSTOM = 1;
constexpr PF_CursorType PF_Cursor_ARROW = 2;
constexpr PF_CursorType PF_Cursor_CROSSHAIRS = 8;
constexpr PF_CursorType PF_Cursor_FINGER_POINTER = 14;

struct PF_DoClickEventInfo {
    A_u_long when;
    PF_Point screen_point;
    A_long num_clicks;
    A_long modifiers;
    // Four values the effect can leave on a click and find again on the drags that follow, so a
    // drag knows what it grabbed.
    A_long continue_refcon[4];
    // The effect sets this during the click to ask for drag events; last_time marks the final one.
    PF_Boolean send_drag;
    PF_Boolean last_time;
};

struct PF_DrawEventInfo {
    PF_Rect update_rect;
    A_long depth;
};

struct PF_AdjustCursorEventInfo {
    PF_Point screen_point;
    A_long modifiers;
    PF_CursorType set_cursor;
};

// The members share storage and nothing in the union records which is valid, so read e_type in
// PF_EventExtra first. Clicks and drags have the same struct, so one handler can serve both.
union PF_EventUnion {
    PF_DoClickEventInfo do_click;
    PF_DoClickEventInfo drag;
    PF_DrawEventInfo draw;
    PF_AdjustCursorEventInfo adjust_cursor;
};

struct PF_EffectWindowInfo {
    PF_ParamIndex index;
    A_long area;
    PF_Rect current_frame;
    PF_Rect param_title_frame;
    A_long horiz_offset;
};

struct PF_EventExtra {
    PF_ContextH contextH;
    PF_EventType e_type;
    PF_EventUnion u;
    PF_EffectWindowInfo effect_win;
    A_long evt_out_flags;
};
