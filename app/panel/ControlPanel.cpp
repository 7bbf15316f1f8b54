/*
 * Lays the effect's own controls out in a column, draws them with cairo and delivers mouse, cursor
 * and draw events to the effect. Drawing and event delivery both end in SendEvent, which hands the
 * effect a working copy of the parameter's value and stores that copy in the project when the
 * effect flags a change. The ControlPanel carries the drag state from a click to the drags after
 * it, so a drag reaches the effect only after a click that asked for one. Making the panel
 * registers the suites the effect draws and picks colours with.
 */
#include "app/panel/ControlPanel.h"
#include <algorithm>
#include <memory>
#include "app/hosting/ArbValues.h"
#include "app/hosting/HostError.h"
#include "app/project/FrameCall.h"
#include "app/project/ProjectEdits.h"

namespace hostapp {

namespace {

// The panel's measures, in panel pixels: a name row above each control, indented areas.
constexpr int PANEL_MARGIN = 4;
constexpr int TITLE_HEIGHT = 20;
constexpr int TITLE_LEFT = 8;
constexpr int CONTROL_LEFT = 16;
constexpr int PANEL_RIGHT = 8;
constexpr int CONTROL_GAP = 8;
constexpr float TITLE_FONT_SIZE = 11.0f;

PF_EventType HostEventType(ControlEventType type)
{
    switch (type) {
    case ControlEventType::CLICK: return PF_Event_DO_CLICK;
    case ControlEventType::DRAG: return PF_Event_DRAG;
    case ControlEventType::CURSOR: return PF_Event_ADJUST_CURSOR;
    case ControlEventType::DRAW: return PF_Event_DRAW;
    case ControlEventType::KEYDOWN: return PF_Event_KEYDOWN;
    case ControlEventType::IDLE: return PF_Event_IDLE;
    // SendControlEvent answers a release itself, so this case only completes the switch.
    case ControlEventType::RELEASE: break;
    }
    return PF_Event_IDLE;
}

void RegisterPanelSuites(Host& host)
{
    RegisterDrawingSuites(host);
    RegisterColorPickerSuite(host);
}

struct CairoImage {
    cairo_surface_t* surface = nullptr;
    cairo_t* cairo = nullptr;
    CairoImage(int width, int height)
    {
        surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
        cairo = cairo_create(surface);
        // Cairo answers a failed create with an object in an error state, not with null, so this
        // one status covers a failed surface too. The destructor does not run when a constructor
        // throws, hence the two destroys by hand.
        if (cairo_status(cairo) != CAIRO_STATUS_SUCCESS) {
            cairo_destroy(cairo);
            cairo_surface_destroy(surface);
            throw HostError("the panel cannot make a picture of " + std::to_string(width) + " x " +
                            std::to_string(height) + " pixels");
        }
    }
    ~CairoImage()
    {
        cairo_destroy(cairo);
        cairo_surface_destroy(surface);
    }
    CairoImage(const CairoImage&) = delete;
    CairoImage& operator=(const CairoImage&) = delete;

    RgbaImage Pixels()
    {
        // Cairo may still hold drawing back; the flush must come before the pixel memory is read
        // directly.
        cairo_surface_flush(surface);
        RgbaImage image;
        image.width = cairo_image_surface_get_width(surface);
        image.height = cairo_image_surface_get_height(surface);
        image.pixels.resize((size_t)image.width * (size_t)image.height * 4);
        const unsigned char* data = cairo_image_surface_get_data(surface);
        const int stride = cairo_image_surface_get_stride(surface);
        for (int y = 0; y < image.height; ++y) {
            // Rows start stride bytes apart, a distance cairo decides. A pixel is one native
            // 32-bit word with alpha in the top byte, so reading whole words makes the shifts
            // below right on either byte order.
            const uint32_t* row = reinterpret_cast<const uint32_t*>(data + (size_t)y * (size_t)stride);
            uint8_t* out = &image.pixels[(size_t)y * (size_t)image.width * 4];
            for (int x = 0; x < image.width; ++x, out += 4) {
                const uint32_t p = row[x];
                const uint32_t a = p >> 24;
                // Cairo keeps colour multiplied by alpha; the picture is straight.
                auto straight = [a](uint32_t c) { return (uint8_t)(a ? (c * 255 + a / 2) / a : 0); };
                // Adding a / 2 rounds the division to the nearest value: colour 64 under alpha 128
                // gives (64 * 255 + 64) / 128 = 128. Alpha 0 gives black instead of a division by
                // zero.
                out[0] = straight((p >> 16) & 0xFF);
                out[1] = straight((p >> 8) & 0xFF);
                out[2] = straight(p & 0xFF);
                out[3] = (uint8_t)a;
            }
        }
        return image;
    }
};

void ClipTo(cairo_t* cr, const PF_Rect& frame)
{
    // A path left over from earlier drawing would otherwise become part of the clip. The clip only
    // narrows the one in force, so the caller needs a save before and a restore after.
    cairo_new_path(cr);
    cairo_rectangle(cr, frame.left, frame.top, frame.right - frame.left, frame.bottom - frame.top);
    cairo_clip(cr);
}

// What one command of an event gave back.
struct EventReply {
    PF_Err err = PF_Err_NONE;
    std::string message;
    // The event as the effect left it: its out flags, cursor and continue_refcon are read from
    // here.
    PF_EventExtra extra{};
    bool changed = false;
    std::vector<uint8_t> record;
};

// Sends PF_Cmd_EVENT for the control with the parameters at the panel's time. The effect edits
// a copy of the parameter's value; a copy it flags as changed becomes the value at that time.
EventReply SendEvent(ControlPanel& panel, const PanelControl& control, PF_EventExtra extra)
{
    ProjectSession& session = panel.session;
    Host& host = session.host;
    FrameCall call(session, SecondsTime(session, panel.seconds), RenderOptions{});
    PF_ParamDef& param = call.values[(size_t)control.index];
    // Kept because the parameter is about to point at the copy; an unflagged edit is answered from
    // this untouched value.
    const PF_ArbitraryH current = param.u.arb_d.value;
    const PF_ArbitraryH working = CopyArbValue(host, control.index, current);
    // Frees the working copy on every way out, including a throw from sending the command or from
    // storing the edit.
    struct Disposer {
        Host& host;
        PF_ParamIndex index;
        PF_ArbitraryH handle;
        ~Disposer() { DisposeRecordQuietly(host, index, handle); }
    } disposer{host, control.index, working};
    param.u.arb_d.value = working;
    // Cleared so that the flag tested after the call can only come from this event.
    param.uu.change_flags = PF_ChangeFlag_NONE;

    EventReply reply;
    PF_OutData out{};
    reply.err = SendCommand(host, PF_Cmd_EVENT, call.inData, out, call.params.data(), nullptr, &extra);
    if (out.out_flags & PF_OutFlag_DISPLAY_ERROR_MESSAGE) reply.message = out.return_msg;
    reply.extra = extra;
    reply.changed = (param.uu.change_flags & PF_ChangeFlag_CHANGED_VALUE) != 0;
    // Flattened while the working copy is still alive. If the effect edited the copy without
    // flagging it, the edit is dropped and the record shows the old value.
    reply.record = FlattenArbValue(host, control.index, reply.changed ? working : current);
    if (reply.changed) SetRecordValue(session, control.index, panel.seconds, reply.record);
    return reply;
}

PF_EventExtra EventFor(const PanelControl& control, PF_EventType type, bool titleArea)
{
    // Both frames are filled in whichever area was hit; only the area field tells the effect which
    // one it was. The context stays null here, and DrawInto sets it for draws.
    PF_EventExtra extra{};
    extra.e_type = type;
    extra.effect_win.index = control.index;
    extra.effect_win.area = titleArea ? PF_EA_PARAM_TITLE : PF_EA_CONTROL;
    extra.effect_win.current_frame = control.controlFrame;
    extra.effect_win.param_title_frame = control.titleFrame;
    return extra;
}

PF_Err DrawInto(ControlPanel& panel, const PanelControl& control, cairo_t* cr, std::vector<DrawCall>* calls,
                std::string* message)
{
    // The save and restore keep this control's clip, and the state the effect leaves behind, away
    // from the next control drawn on the same picture.
    cairo_save(cr);
    ClipTo(cr, control.controlFrame);
    // The target lives on this stack frame and the effect's drawing references point to it, so
    // they are dead once this function returns.
    DrawingTarget target{&panel.session.host, cr, calls};
    PF_EventExtra extra = EventFor(control, PF_Event_DRAW, false);
    extra.contextH = ContextHandle(target);
    extra.u.draw.update_rect = control.controlFrame;
    EventReply reply = SendEvent(panel, control, extra);
    cairo_restore(cr);
    if (message) *message = reply.message;
    return reply.err;
}

void RequireDrawn(PF_Err err, const std::string& message, const PanelControl& control)
{
    // The error code alone decides: a message that comes without an error is not reported here.
    if (err == PF_Err_NONE) return;
    throw HostError("drawing \"" + control.name + "\": the effect returned error " + std::to_string(err) +
                    (message.empty() ? "" : " (" + message + ")"));
}

void DrawTitle(cairo_t* cr, const PanelControl& control)
{
    UseDefaultFont(cr, TITLE_FONT_SIZE);
    cairo_set_source_rgba(cr, 0.78, 0.78, 0.78, 1.0);
    cairo_move_to(cr, control.titleFrame.left + 4, control.titleFrame.top + 14);
    cairo_show_text(cr, control.name.c_str());
}

// Hands the scale back so that a caller can check it inside the size expression, which throws
// before any surface is made.
int CheckedScale(int scale)
{
    if (scale < 1 || scale > 16) throw HostError("the picture's scale must be 1 to 16, not " + std::to_string(scale));
    return scale;
}

}  // namespace

// Stacks a name row and a control area for each control. For controls of 200 x 100 and 150 x 50,
// the first name row spans y 4 to 24 and its area 24 to 124; after a gap of 8 the second row spans
// 132 to 152 and its area 152 to 202. The panel is then 16 + 200 + 8 = 224 wide and 210 - 8 + 4 =
// 206 high.
PanelLayout LayOutPanel(const EffectParams& effect)
{
    PanelLayout layout;
    int widest = 0;
    int y = PANEL_MARGIN;
    for (size_t i = 0; i < effect.defs.size(); ++i) {
        const PF_ParamDef& def = effect.defs[i];
        // A skipped parameter takes no vertical space, so a control's place in the list is not its
        // parameter index; ControlOf searches by index for that reason.
        if (!(def.ui_flags & PF_PUI_CONTROL) || def.ui_width <= 0 || def.ui_height <= 0) continue;
        PanelControl control;
        control.index = (PF_ParamIndex)i;
        control.name = def.name;
        control.titleFrame = PF_Rect{TITLE_LEFT, y, CONTROL_LEFT + def.ui_width, y + TITLE_HEIGHT};
        y += TITLE_HEIGHT;
        control.controlFrame = PF_Rect{CONTROL_LEFT, y, CONTROL_LEFT + def.ui_width, y + def.ui_height};
        y += def.ui_height + CONTROL_GAP;
        widest = std::max(widest, (int)def.ui_width);
        layout.controls.push_back(control);
    }
    layout.width = CONTROL_LEFT + widest + PANEL_RIGHT;
    // y already includes the gap after the last control, which is taken off again. With no
    // controls this gives 4 - 8 + 4 = 0.
    layout.height = y - CONTROL_GAP + PANEL_MARGIN;
    return layout;
}

// The layout is computed once, so later changes to the parameter definitions do not move the
// controls. The constructor throws HostError when the drawing suites cannot load their font.
ControlPanel::ControlPanel(ProjectSession& s, double at) : session(s), seconds(at), layout(LayOutPanel(s.effect))
{
    RegisterPanelSuites(session.host);
}

// The reference points into the panel's own layout and is valid only while that list is unchanged.
const PanelControl& ControlOf(const ControlPanel& panel, PF_ParamIndex index)
{
    for (const PanelControl& control : panel.layout.controls)
        if (control.index == index) return control;
    throw HostError("parameter " + std::to_string(index) + " has no control area of its own");
}

RgbaImage DrawControlArea(ControlPanel& panel, PF_ParamIndex index, int scale, std::vector<DrawCall>* calls)
{
    const PanelControl& control = ControlOf(panel, index);
    const PF_Rect& frame = control.controlFrame;
    CairoImage image((frame.right - frame.left) * CheckedScale(scale), (frame.bottom - frame.top) * scale);
    // Scale comes before translate so that the shift counts in panel pixels. With a left edge of
    // 16 and a scale of 2, panel x 26 lands on picture x (26 - 16) * 2 = 20.
    cairo_scale(image.cairo, scale, scale);
    cairo_translate(image.cairo, -frame.left, -frame.top);
    std::string message;
    // RequireDrawn takes the message by reference, so it reads what DrawInto wrote whatever order
    // the arguments are evaluated in.
    RequireDrawn(DrawInto(panel, control, image.cairo, calls, &message), message, control);
    return image.Pixels();
}

RgbaImage DrawPanel(ControlPanel& panel, int scale)
{
    CairoImage image(panel.layout.width * CheckedScale(scale), panel.layout.height * scale);
    cairo_scale(image.cairo, scale, scale);
    cairo_set_source_rgba(image.cairo, 0.16, 0.16, 0.16, 1.0);
    cairo_paint(image.cairo);
    // The first control the effect fails to draw throws, and no partial picture is returned.
    for (const PanelControl& control : panel.layout.controls) {
        DrawTitle(image.cairo, control);
        std::string message;
        RequireDrawn(DrawInto(panel, control, image.cairo, nullptr, &message), message, control);
    }
    return image.Pixels();
}

ControlEventResult SendControlEvent(ControlPanel& panel, const ControlEvent& event)
{
    const PanelControl& control = ControlOf(panel, event.index);
    ControlEventResult result;
    // A release ends the drag in the panel alone, whichever parameter it names; the effect is not
    // called and sent stays false.
    if (event.type == ControlEventType::RELEASE) {
        panel.dragging = false;
        result.record = RecordBytesAt(panel, event.index);
        return result;
    }
    if (event.type == ControlEventType::DRAG) {
        // A drag with none in progress is no error: it answers the current record unsent. A drag
        // naming another parameter throws below, because the stored continue_refcon belongs to the
        // parameter that was clicked.
        if (!panel.dragging) {
            result.record = RecordBytesAt(panel, event.index);
            return result;
        }
        if (panel.dragIndex != event.index)
            throw HostError("a drag continues the drag of \"" + ControlOf(panel, panel.dragIndex).name + "\", not of \"" +
                            control.name + "\"");
    }
    if (event.type == ControlEventType::DRAW) {
        // The effect gets a real drawing context, but the one-pixel picture is thrown away. For a
        // draw, handled means that no error came back, not that the effect set its handled flag.
        CairoImage image(1, 1);
        result.sent = true;
        result.err = DrawInto(panel, control, image.cairo, nullptr, &result.message);
        result.handled = result.err == PF_Err_NONE;
        result.record = RecordBytesAt(panel, event.index);
        return result;
    }

    // The event counts from its area's corner, the effect from the panel's: (10, 5) in a control
    // area at (16, 24) becomes (26, 29).
    const PF_Rect& area = event.titleArea ? control.titleFrame : control.controlFrame;
    const PF_Point point{area.left + event.x, area.top + event.y};
    PF_EventExtra extra = EventFor(control, HostEventType(event.type), event.titleArea);
    if (event.type == ControlEventType::CLICK) {
        extra.u.do_click.screen_point = point;
        extra.u.do_click.num_clicks = event.clicks;
        extra.u.do_click.modifiers = event.ctrl ? PF_Mod_CMD_CTRL_KEY : PF_Mod_NONE;
    } else if (event.type == ControlEventType::DRAG) {
        extra.u.drag.screen_point = point;
        std::copy(std::begin(panel.continueRefcon), std::end(panel.continueRefcon), extra.u.drag.continue_refcon);
    } else if (event.type == ControlEventType::CURSOR) {
        extra.u.adjust_cursor.screen_point = point;
    }

    ColorPickerDesk& desk = PickerDeskOf(panel.session.host);
    const size_t pickersBefore = desk.calls.size();
    // The answer is offered for this event only. It is cleared on both ways out below, since one
    // left unused would otherwise answer a picker opened by a later event.
    desk.answer = event.pickAnswer;
    EventReply reply;
    try {
        reply = SendEvent(panel, control, extra);
    } catch (...) {
        desk.answer.reset();
        throw;
    }
    desk.answer.reset();

    result.sent = true;
    result.err = reply.err;
    result.message = reply.message;
    result.handled = (reply.extra.evt_out_flags & PF_EO_HANDLED_EVENT) != 0;
    result.changed = reply.changed;
    result.record = reply.record;
    // When the event opened several pickers, the last one is reported.
    if (desk.calls.size() > pickersBefore) result.picker = desk.calls.back();
    if (event.type == ControlEventType::CURSOR && result.handled) result.cursor = reply.extra.u.adjust_cursor.set_cursor;
    if (event.type == ControlEventType::CLICK) {
        // Every click decides this anew, so a click that is unhandled or asks for no drags also
        // ends an earlier drag.
        panel.dragging = result.handled && reply.extra.u.do_click.send_drag;
        if (panel.dragging) {
            panel.dragIndex = event.index;
            std::copy(std::begin(reply.extra.u.do_click.continue_refcon), std::end(reply.extra.u.do_click.continue_refcon),
                      panel.continueRefcon);
            result.dragIndex = panel.continueRefcon[0];
        }
    } else if (event.type == ControlEventType::DRAG) {
        // The effect may rewrite its continue_refcon in each drag; the next drag carries the new
        // values, not those of the click.
        std::copy(std::begin(reply.extra.u.drag.continue_refcon), std::end(reply.extra.u.drag.continue_refcon),
                  panel.continueRefcon);
        result.dragIndex = panel.continueRefcon[0];
    }
    return result;
}

std::vector<uint8_t> RecordBytesAt(ControlPanel& panel, PF_ParamIndex index)
{
    // Builds the parameters again at the panel's time instead of keeping a cached value between
    // events.
    FrameCall call(panel.session, SecondsTime(panel.session, panel.seconds), RenderOptions{});
    return FlattenArbValue(panel.session.host, index, call.values[(size_t)index].u.arb_d.value);
}

}  // namespace hostapp
