/*
 * Turns a JSON script of panel events into checked entries and plays them on a control panel.
 * ReadEventScript checks the whole file against the panel's layout before it returns, so a mistake
 * in the last entry stops the script before its first event is sent. RunEventScript then walks the
 * entries in order, queueing colour answers and sending the rest to the panel. Its results line up
 * with the script by index, and callers pair the two that way.
 */
#include "app/panel/EventScript.h"
#include <deque>
#include <fstream>
#include "app/hosting/HostError.h"
#include "app/project/JsonRead.h"
#include "app/project/ProjectError.h"

namespace hostapp {

namespace {

struct EventTypeName {
    const char* name;
    ControlEventType type;
};

constexpr EventTypeName EVENT_TYPES[] = {
    {"click", ControlEventType::CLICK},   {"drag", ControlEventType::DRAG},
    {"release", ControlEventType::RELEASE}, {"cursor", ControlEventType::CURSOR},
    {"draw", ControlEventType::DRAW},     {"keydown", ControlEventType::KEYDOWN},
    {"idle", ControlEventType::IDLE},
};

// Mouse positions beyond this distance from a control are typing errors, not gestures.
constexpr int FARTHEST = 100000;

ControlEventType ReadType(const nlohmann::json& value, const JsonPlace& place)
{
    const std::string name = RequireString(value, place);
    std::string known;
    // The names tried are gathered as the loop goes, so a name that matches nothing leaves a
    // complete list for the message. The comparison is exact: "Click" is refused.
    for (const EventTypeName& type : EVENT_TYPES) {
        if (name == type.name) return type.type;
        known += std::string(known.empty() ? "" : ", ") + "\"" + type.name + "\"";
    }
    place.Fail("expected one of " + known + ", got \"" + name + "\"");
}

// A name must pass two tests: the effect has a parameter so called, and the panel's layout shows a
// control for it. The message tells the two failures apart by the sign of index and lists the
// controls that would have worked.
PF_ParamIndex ReadControl(const nlohmann::json& value, const JsonPlace& place, const ControlPanel& panel)
{
    const std::string name = RequireString(value, place);
    const int index = FindParam(panel.session.effect, name);
    std::string names;
    for (const PanelControl& control : panel.layout.controls) {
        if (control.index == index) return index;
        names += std::string(names.empty() ? "" : ", ") + "\"" + control.name + "\"";
    }
    place.Fail(std::string(index < 0 ? "no parameter has this name" : "this parameter has no control of its own") +
               "; the controls are " + names);
}

PickedColor ReadColor(const nlohmann::json& value, const JsonPlace& place)
{
    RequireArray(value, place);
    if (value.size() != 3) place.Fail("expected [red, green, blue] or \"cancel\", got " + Describe(value));
    PickedColor color{};
    for (size_t c = 0; c < 3; ++c) color[c] = (float)RequireNumberIn(value[c], place.Element(c), 0.0, 1.0);
    return color;
}

// An entry has one of two shapes, decided by the presence of "pickColor". That shape allows no
// other key, so an entry cannot be an event and an answer at once.
ScriptEntry ReadEntry(const nlohmann::json& value, const JsonPlace& place, const ControlPanel& panel)
{
    RequireObject(value, place);
    ScriptEntry entry;
    if (value.contains("pickColor")) {
        RejectUnknownKeys(value, place, {"pickColor"});
        entry.pick = true;
        const nlohmann::json& color = value["pickColor"];
        // Only the string "cancel" leaves the colour empty; another string goes on to ReadColor,
        // which refuses it for not being an array.
        if (!(color.is_string() && color.get<std::string>() == "cancel"))
            entry.pickColor = ReadColor(color, place.Member("pickColor"));
        return entry;
    }
    RejectUnknownKeys(value, place, {"param", "type", "at", "clicks", "ctrl", "area"});
    if (!value.contains("param")) place.Fail("expected \"param\", the parameter the event is for (or \"pickColor\")");
    if (!value.contains("type")) place.Fail("expected \"type\": what the event is");
    ControlEvent& event = entry.event;
    event.index = ReadControl(value["param"], place.Member("param"), panel);
    event.type = ReadType(value["type"], place.Member("type"));
    entry.type = value["type"].get<std::string>();
    // These three types need a mouse position. The others accept "at" but may leave it out, and
    // then keep ControlEvent's default position.
    const bool pointed = event.type == ControlEventType::CLICK || event.type == ControlEventType::DRAG ||
                         event.type == ControlEventType::CURSOR;
    if (value.contains("at")) {
        const JsonPlace at = place.Member("at");
        RequireArray(value["at"], at);
        if (value["at"].size() != 2) at.Fail("expected [x, y] from the area's top-left corner, got " + Describe(value["at"]));
        // Positions count from the area's corner and may be negative, since a drag can run past
        // the control's edges.
        event.x = RequireWhole(value["at"][0], at.Element(0), -FARTHEST, FARTHEST);
        event.y = RequireWhole(value["at"][1], at.Element(1), -FARTHEST, FARTHEST);
    } else if (pointed) {
        place.Fail("expected \"at\": [x, y], where the mouse is");
    }
    if (value.contains("clicks")) event.clicks = RequireWhole(value["clicks"], place.Member("clicks"), 1, 9);
    if (value.contains("ctrl")) {
        if (!value["ctrl"].is_boolean()) place.Member("ctrl").Fail("expected true or false, got " + Describe(value["ctrl"]));
        event.ctrl = value["ctrl"].get<bool>();
    }
    if (value.contains("area")) {
        const std::string area = RequireString(value["area"], place.Member("area"));
        if (area != "title" && area != "control")
            place.Member("area").Fail("expected \"control\" or \"title\", got \"" + area + "\"");
        event.titleArea = area == "title";
    }
    return entry;
}

}  // namespace

std::vector<ScriptEntry> ReadEventScript(const std::string& path, const ControlPanel& panel)
{
    std::ifstream in(path);
    if (!in) throw ProjectError(path, "", "cannot be read");
    nlohmann::json document;
    try {
        document = nlohmann::json::parse(in);
    } catch (const nlohmann::json::parse_error& e) {
        throw ProjectError(path, "", std::string("is not JSON: ") + e.what());
    }
    const JsonPlace root{path, ""};
    RequireObject(document, root);
    RejectUnknownKeys(document, root, {"events"});
    if (!document.contains("events")) root.Fail("expected \"events\": [...]");
    const JsonPlace place = root.Member("events");
    const nlohmann::json& events = RequireArray(document["events"], place);
    std::vector<ScriptEntry> script;
    for (size_t i = 0; i < events.size(); ++i) script.push_back(ReadEntry(events[i], place.Element(i), panel));
    return script;
}

ScriptRun RunEventScript(ControlPanel& panel, const std::vector<ScriptEntry>& script)
{
    ScriptRun run;
    std::deque<std::optional<PickedColor>> answers;
    for (size_t n = 0; n < script.size(); ++n) {
        const ScriptEntry& entry = script[n];
        if (entry.pick) {
            answers.push_back(entry.pickColor);
            // An answer entry sends nothing but still gets an empty result, which keeps results[n]
            // the result of script[n].
            run.results.emplace_back();
            continue;
        }
        ControlEvent event = entry.event;
        // The oldest answer is offered to each event but used up only by one that opens a picker.
        // With a colour entry, then cursor, then click, the cursor event leaves the colour queued
        // if it opens no picker, and the click can still take it. A "cancel" entry also waits its
        // turn and uses up one picker.
        if (!answers.empty()) event.pickAnswer = answers.front();
        ControlEventResult result = SendControlEvent(panel, event);
        if (result.picker && !answers.empty()) answers.pop_front();
        // The first failing event ends the run. n counts from 0 and includes pickColor entries, so
        // it is the entry's index in the script's array.
        if (result.err != PF_Err_NONE)
            throw HostError("event " + std::to_string(n) + " (" + entry.type + " on \"" +
                            ControlOf(panel, event.index).name + "\"): the effect returned error " +
                            std::to_string(result.err) + (result.message.empty() ? "" : " (" + result.message + ")"));
        run.results.emplace_back(std::move(result));
    }
    return run;
}

}  // namespace hostapp
