// The "Scale over Life" and "Opacity over Life" control: a graph of the curve with its points,
// and a reset button below it. A click adds a point and drags it, a click on a point drags it,
// a Ctrl click removes an inner point, and the button restores the flat default.
#pragma once
#include "AE_EffectUI.h"
#include "DrawbotSuite.h"
#include "params/Records.h"
#include "ui/ControlRect.h"
#include "ui/Drawing.h"
#include "ui/EditorOutcome.h"

struct CurveEditor {
    typedef CurveRecord Record;

    // Without a record, only the background, grid and frame.
    static void Draw(const DrawContext& context, const ControlRect& rect, const CurveRecord* curve);
    static ClickOutcome Click(const ControlRect& rect, MousePoint mouse, A_long clicks, A_long modifiers,
                              CurveRecord& curve);
    // Moves point item to the mouse; end points keep their x, inner points stay between their neighbours.
    static void Drag(const ControlRect& rect, MousePoint mouse, int& item, CurveRecord& curve);
    static PF_CursorType Cursor(const ControlRect& rect, MousePoint mouse, const CurveRecord* curve);
    static int ItemCount(const CurveRecord& curve);
};
