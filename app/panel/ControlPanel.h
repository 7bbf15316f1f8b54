// The effect's own controls in an Effect Controls panel, operated from outside: the host-side
// API that `morvix ui` and the browser preview share. Each draw or mouse event goes through
// the plug-in's EffectMain as the host's panel would send it; an edit the effect flags as a
// change becomes the parameter's value in the project.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>
#include "AE_EffectUI.h"
#include "app/panel/ColorPicker.h"
#include "app/panel/DrawingSuites.h"
#include "app/project/ProjectSession.h"

namespace hostapp {

// One parameter with a control area of its own: its name row, then the area of the size it asked for.
struct PanelControl {
    PF_ParamIndex index = 0;
    std::string name;
    PF_Rect titleFrame{};
    PF_Rect controlFrame{};
};

// The controls one below the other, in parameter order, in panel pixels.
struct PanelLayout {
    int width = 0;
    int height = 0;
    std::vector<PanelControl> controls;
};

// Every parameter with PF_PUI_CONTROL and a size.
PanelLayout LayOutPanel(const EffectParams& effect);

// Straight (not premultiplied) RGBA, 8 bits a channel, rows top to bottom.
struct RgbaImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;
};

// A project's controls at one moment, with the drag the last click started. Making one offers
// the host's drawing suites and colour picker to the effect.
struct ControlPanel {
    ControlPanel(ProjectSession& session, double seconds);

    ProjectSession& session;
    double seconds;
    PanelLayout layout;
    bool dragging = false;
    PF_ParamIndex dragIndex = -1;
    A_long continueRefcon[4] = {};
};

// The control of the parameter; throws HostError when it has none.
const PanelControl& ControlOf(const ControlPanel& panel, PF_ParamIndex index);

// One control area drawn by the effect (a draw event), its size times scale. calls, when
// given, receives every drawing call. Throws HostError when the effect fails.
RgbaImage DrawControlArea(ControlPanel& panel, PF_ParamIndex index, int scale, std::vector<DrawCall>* calls = nullptr);
// The whole panel: background, every name row and every control area.
RgbaImage DrawPanel(ControlPanel& panel, int scale);

enum class ControlEventType { CLICK, DRAG, RELEASE, CURSOR, DRAW, KEYDOWN, IDLE };

struct ControlEvent {
    ControlEventType type = ControlEventType::CLICK;
    PF_ParamIndex index = 0;
    bool titleArea = false;  // the name row instead of the control area
    int x = 0, y = 0;        // from the area's top-left corner
    A_long clicks = 1;
    bool ctrl = false;
    std::optional<PickedColor> pickAnswer;  // the answer of a picker the event opens; none: cancel
};

struct ControlEventResult {
    bool sent = false;  // a drag with none in progress and a release reach no effect
    PF_Err err = PF_Err_NONE;
    std::string message;  // out_data's message, when the effect asked the host to show it
    bool handled = false;
    bool changed = false;
    std::optional<PF_CursorType> cursor;   // a handled cursor request
    std::optional<A_long> dragIndex;       // continue_refcon[0] after a click asking for drags or a drag
    std::optional<PickerCall> picker;      // the colour picker the event opened
    std::vector<uint8_t> record;           // the parameter's stored bytes afterwards
};

// Delivers one event. A click that asks for drags starts a drag: the following drags carry its
// continue_refcon to the same parameter, until a release. Throws HostError when the effect
// leaves anything borrowed, and ProjectError when the edit cannot be kept in the project.
ControlEventResult SendControlEvent(ControlPanel& panel, const ControlEvent& event);

// The parameter's stored bytes at the panel's time.
std::vector<uint8_t> RecordBytesAt(ControlPanel& panel, PF_ParamIndex index);

}  // namespace hostapp
