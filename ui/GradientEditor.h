// The "Color Gradient" control: a colour bar with a tab under it for each stop. A click on the
// bar adds a stop and drags it, a click on a tab selects and drags that stop, a double click
// opens the colour picker, and a Ctrl click removes a stop while more than two remain.
#pragma once
#include "AE_EffectUI.h"
#include "DrawbotSuite.h"
#include "params/Records.h"
#include "ui/ControlRect.h"
#include "ui/Drawing.h"
#include "ui/EditorOutcome.h"

struct GradientEditor {
    typedef GradientRecord Record;

    // Without a record, or with no stops, only the background.
    static void Draw(const DrawContext& context, const ControlRect& rect, const GradientRecord* gradient);
    static ClickOutcome Click(const ControlRect& rect, MousePoint mouse, A_long clicks, A_long modifiers,
                              GradientRecord& gradient);
    // Moves stop item to the mouse and keeps the stops sorted; item follows the stop it drags.
    static void Drag(const ControlRect& rect, MousePoint mouse, int& item, GradientRecord& gradient);
    static PF_CursorType Cursor(const ControlRect& rect, MousePoint mouse, const GradientRecord* gradient);
    // The stops a drag index must stay below.
    static int ItemCount(const GradientRecord& gradient);
};
