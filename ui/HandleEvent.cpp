// Events of the three custom controls: filtered by area and parameter, handed to the editor
// with the parameter's record locked, and reported back through the change flag and evt_out_flags.
#include "ui/HandleEvent.h"
#include "params/ParamIndex.h"
#include "ui/CurveEditor.h"
#include "ui/DrawingContext.h"
#include "ui/GradientEditor.h"
#include "ui/LockedRecord.h"
#include "ui/StopColorPicker.h"

namespace {

// What the handlers need from one event, built once in HandleEvent. The record is a handle that
// each handler locks for itself.
struct EventTarget {
    PF_ParamDef* param;
    PF_Handle record;  // the parameter's current value, or null
    ControlRect rect;
};

// Assigns the whole flag field, replacing whatever was set before.
void MarkHandled(PF_EventExtra* extra) { extra->evt_out_flags = PF_EO_HANDLED_EVENT; }

void MarkChanged(PF_ParamDef* param) { param->uu.change_flags = PF_ChangeFlag_CHANGED_VALUE; }

// Runs the editor's Click on the locked record, then translates the outcome into host flags. A
// click that hit nothing sets no flags, which leaves the event to the host.
template <typename Editor>
PF_Err Click(PF_InData* in_data, PF_OutData* out_data, const EventTarget& target, PF_EventExtra* extra)
{
    PF_DoClickEventInfo& click = extra->u.do_click;
    LockedRecord<typename Editor::Record> record(in_data, target.record);
    if (!record.get()) return PF_Err_NONE;
    const ClickOutcome outcome = Editor::Click(target.rect, MakeMousePoint(click.screen_point), click.num_clicks,
                                               click.modifiers, *record.get());
    // Unlocked before the outcome is handled, since the colour picker locks the same handle
    // itself. The outcome is a copy and carries the stop's colour, so nothing below needs the
    // record.
    record.Unlock();
    switch (outcome.kind) {
    case CLICK_NOTHING_HIT:
        return PF_Err_NONE;
    case CLICK_CHANGED:
        MarkChanged(target.param);
        break;
    case CLICK_DRAG_STARTED:
        if (outcome.changed) MarkChanged(target.param);
        // The host hands these values back with each drag event; Drag reads the item from slot 0.
        click.continue_refcon[0] = outcome.item;
        click.continue_refcon[1] = extra->effect_win.index;
        click.send_drag = true;
        break;
    case CLICK_PICK_COLOR:
        // Returns directly because PickStopColor sets the change flag and the handled flag itself.
        // The leading 0 is the alpha, which the gradient does not store.
        return PickStopColor(in_data, out_data, target.param, target.record, outcome.item,
                             PF_PixelFloat{0.0f, outcome.red, outcome.green, outcome.blue}, extra);
    }
    MarkHandled(extra);
    return PF_Err_NONE;
}

// Applies one mouse move to the item that Click or the previous drag event left in
// continue_refcon.
template <typename Editor>
PF_Err Drag(PF_InData* in_data, const EventTarget& target, PF_EventExtra* extra)
{
    PF_DoClickEventInfo& drag = extra->u.drag;
    LockedRecord<typename Editor::Record> record(in_data, target.record);
    if (!record.get()) return PF_Err_NONE;
    int item = drag.continue_refcon[0];
    // The index comes back through the host and the record may hold fewer items by now, so it is
    // checked against the current count before the editor indexes with it.
    if (item < 0 || item >= Editor::ItemCount(*record.get())) return PF_Err_NONE;
    Editor::Drag(target.rect, MakeMousePoint(drag.screen_point), item, *record.get());
    // Sorting may have moved the item. If a stop went from index 0 to 1, the next drag event has
    // to continue with 1.
    drag.continue_refcon[0] = item;
    record.Unlock();
    MarkChanged(target.param);
    MarkHandled(extra);
    return PF_Err_NONE;
}

// Differs from the other handlers in that a missing record is no reason to stop: the editor gets
// null and decides what to paint.
template <typename Editor>
PF_Err Draw(PF_InData* in_data, PF_OutData* out_data, const EventTarget& target, PF_EventExtra* extra)
{
    DrawContext context;
    bool suitesAcquired = false;
    PF_Err err = BuildDrawContext(in_data, out_data, extra->contextH, &context, &suitesAcquired);
    // Without the suites there is nothing to release; any later error must still pass through the
    // release below.
    if (!suitesAcquired) return err;
    {
        // The inner scope unlocks the record before the suites are released, and the editor is
        // skipped when the context is incomplete.
        LockedRecord<typename Editor::Record> record(in_data, target.record);
        if (err == PF_Err_NONE) Editor::Draw(context, target.rect, record.get());
    }
    const PF_Err releaseErr = ReleaseDrawingSuites(in_data, out_data);
    // A failed release is reported only if nothing failed earlier, and the event counts as handled
    // only when both went well.
    if (err == PF_Err_NONE) err = releaseErr;
    if (err == PF_Err_NONE) MarkHandled(extra);
    return err;
}

// Chooses a cursor for the mouse position. It leaves the change flag alone, since hovering does
// not edit the value.
template <typename Editor>
PF_Err AdjustCursor(PF_InData* in_data, const EventTarget& target, PF_EventExtra* extra)
{
    PF_AdjustCursorEventInfo& cursor = extra->u.adjust_cursor;
    LockedRecord<typename Editor::Record> record(in_data, target.record);
    if (!record.get()) return PF_Err_NONE;
    cursor.set_cursor = Editor::Cursor(target.rect, MakeMousePoint(cursor.screen_point), record.get());
    record.Unlock();
    MarkHandled(extra);
    return PF_Err_NONE;
}

template <typename Editor>
PF_Err HandleEditorEvent(PF_InData* in_data, PF_OutData* out_data, const EventTarget& target, PF_EventExtra* extra)
{
    // Drawing is left out because it can do without a record, so a parameter with no value still
    // gets its control painted.
    const bool needsRecord = extra->e_type == PF_Event_DO_CLICK || extra->e_type == PF_Event_DRAG ||
                             extra->e_type == PF_Event_ADJUST_CURSOR;
    if (needsRecord && !target.record) return PF_Err_NONE;
    switch (extra->e_type) {
    case PF_Event_DO_CLICK:
        return Click<Editor>(in_data, out_data, target, extra);
    case PF_Event_DRAG:
        return Drag<Editor>(in_data, target, extra);
    case PF_Event_DRAW:
        return Draw<Editor>(in_data, out_data, target, extra);
    case PF_Event_ADJUST_CURSOR:
        return AdjustCursor<Editor>(in_data, target, extra);
    default:
        return PF_Err_NONE;
    }
}

}  // namespace

PF_Err HandleEvent(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[], PF_LayerDef*,
                   PF_EventExtra* extra)
{
    if (!extra || extra->effect_win.area != PF_EA_CONTROL) return PF_Err_NONE;
    const PF_ParamIndex index = extra->effect_win.index;
    // Tested first, so events for other parameters end here before the params array is touched.
    if (index != PARAM_COLOR_GRADIENT && index != PARAM_SCALE_OVER_LIFE && index != PARAM_OPACITY_OVER_LIFE)
        return PF_Err_NONE;
    // The index is compared with num_params before it is used to read params.
    if (!in_data || !params || index >= in_data->num_params || !params[index]) return PF_Err_NONE;
    // Only the handle is copied, so edits made through it change the parameter's own record.
    const EventTarget target{params[index], params[index]->u.arb_d.value, MakeControlRect(extra->effect_win.current_frame)};
    if (index == PARAM_COLOR_GRADIENT) return HandleEditorEvent<GradientEditor>(in_data, out_data, target, extra);
    // The two over-life parameters share the curve editor; the target's parameter and record tell
    // them apart.
    return HandleEditorEvent<CurveEditor>(in_data, out_data, target, extra);
}
