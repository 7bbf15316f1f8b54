// What a click on an editor did, for the event handler to report to the host.
#pragma once

enum ClickKind {
    CLICK_NOTHING_HIT,   // left to the host
    CLICK_CHANGED,       // the record changed
    CLICK_DRAG_STARTED,  // drags follow on item; the record changed when changed is set
    CLICK_PICK_COLOR,    // the colour picker opens for stop item
};

struct ClickOutcome {
    ClickKind kind = CLICK_NOTHING_HIT;
    int item = -1;
    bool changed = false;
    float red = 0, green = 0, blue = 0;  // CLICK_PICK_COLOR: the stop's colour
};
