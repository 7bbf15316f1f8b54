// A script of panel events, as `morvix ui --events` reads it:
// {"events": [{"param": "Color Gradient", "type": "click", "at": [80, 14], "clicks": 1, "ctrl": false},
//             {"pickColor": [0.2, 0.4, 0.6]}, {"pickColor": "cancel"}, ...]}
#pragma once
#include <optional>
#include <string>
#include <vector>
#include "app/panel/ControlPanel.h"

namespace hostapp {

struct ScriptEntry {
    bool pick = false;                    // a pickColor entry: answers the next colour picker
    std::optional<PickedColor> pickColor;  // its colour; none: cancel
    std::string type;                     // the entry's "type" as written
    ControlEvent event;                   // entries that are not pickColor
};

// Throws ProjectError naming the file, the entry and what was expected.
std::vector<ScriptEntry> ReadEventScript(const std::string& path, const ControlPanel& panel);

// The result of every entry, in order (pickColor entries give none).
struct ScriptRun {
    std::vector<std::optional<ControlEventResult>> results;
};

// Sends the events in order; each picker an event opens takes the oldest pickColor answer not
// yet used, or is cancelled when there is none. Throws HostError when the effect fails an event.
ScriptRun RunEventScript(ControlPanel& panel, const std::vector<ScriptEntry>& script);

}  // namespace hostapp
