/*
 * Turns JSON requests into parameter edits, button presses, mouse events, renders and saves on one
 * open project, and turns the results back into JSON or PNG bytes. A request first passes the
 * Require helpers, which throw PreviewError with a status before anything is touched; the session
 * then does the work, and the ProjectErrors caught around it become PreviewErrors too. Work that
 * altered the project ends in Changed, which moves the version and the dirty flag the tabs read
 * back. Control panels persist per viewer between requests and depend on the session, which
 * depends on the running plug-in, so closing goes in that order.
 */
#include "app/preview/PreviewSession.h"
#include <algorithm>
#include <chrono>
#include <cmath>
#include <optional>
#include "app/expressions/ProjectExpressions.h"
#include "app/hosting/ArbValues.h"
#include "app/info/PluginInfo.h"
#include "app/movie/MovieLayer.h"
#include "app/press/PressButton.h"
#include "app/project/Keyframes.h"
#include "app/project/ProjectEdits.h"
#include "app/project/ProjectError.h"
#include "app/project/ProjectSave.h"
#include "app/project/RecordJson.h"
#include "app/output/CameraLayer.h"
#include "app/output/OutputFile.h"
#include "app/output/RenderHost.h"

namespace hostapp {

namespace {

// Frame times are whole units of the project's time scale, so the division gives seconds: with a
// step of 1 and a scale of 25, frame 50 is at 2.0 s.
double SecondsOfFrame(const ProjectSession& session, A_long frame)
{
    return (double)FrameTime(session, frame) / (double)session.time.timeScale;
}

// Decides both which parameters PreviewState lists and which ones an edit accepts, so a type added
// here also needs a case in ValueAt, which would otherwise report it as null.
bool HoldsValue(const PF_ParamDef& def)
{
    switch (def.param_type) {
    case PF_Param_FLOAT_SLIDER:
    case PF_Param_ANGLE:
    case PF_Param_POPUP:
    case PF_Param_CHECKBOX:
    case PF_Param_LAYER:
    case PF_Param_ARBITRARY_DATA: return true;
    default: return false;
    }
}

// The record between the keys around a time, as the effect interpolates it.
std::vector<uint8_t> RecordAt(ProjectSession& session, PF_ParamIndex index, double seconds)
{
    // A parameter without a track was never set in the project, so the effect's flattened default
    // stands in for it.
    const ParamTrack* track = FindTrack(session, index);
    if (!track) return session.effect.flatDefaults[(size_t)index];
    const KeySegment s = EasedSegment(track->keys, seconds);
    // Exactly on a key, or outside the keys, the stored bytes serve as they are and the effect is
    // not called.
    if (s.fraction == 0.0) return track->keys[s.left].record;
    // The handles run parallel to the track's keys, so the segment's left and right index both
    // lists.
    const std::vector<PF_ArbitraryH>& handles = session.recordHandles.at(index);
    PF_ArbitraryH between = InterpArbValue(session.host, index, handles[s.left], handles[s.right], s.fraction);
    // When the effect gives no record between the two keys, the left key's record is shown
    // instead.
    if (!between) return track->keys[s.left].record;
    std::vector<uint8_t> flat;
    try {
        flat = FlattenArbValue(session.host, index, between);
    } catch (...) {
        // The interpolated handle belongs to this function, so it is released on the failing path
        // as well; the quiet form keeps a second failure from replacing the one being rethrown.
        DisposeRecordQuietly(session.host, index, between);
        throw;
    }
    DisposeArbValue(session.host, index, between);
    return flat;
}

nlohmann::json LayerName(const ProjectSession& session, int layer)
{
    if (layer == LAYER_NONE) return nullptr;
    return session.project.layers[(size_t)layer].name;
}

// The value at a time as a project writes it; sliders and angles with their expression applied.
nlohmann::json ValueAt(ProjectSession& session, PF_ParamIndex index, double seconds)
{
    // Throws ProjectError when an expression fails at this time; ValueRow turns that into an error
    // on the one row.
    const PF_ParamDef& def = session.effect.defs[(size_t)index];
    const ParamTrack* track = FindTrack(session, index);
    switch (def.param_type) {
    case PF_Param_FLOAT_SLIDER: return track ? ParamNumberAt(session, *track, seconds) : (double)def.u.fs_d.dephault;
    // Angles are kept as 16.16 fixed point, with 65536 to a degree, while a project writes
    // degrees: 5898240 becomes 90.
    case PF_Param_ANGLE: return (track ? ParamNumberAt(session, *track, seconds) : (double)def.u.ad.dephault) / 65536.0;
    case PF_Param_POPUP: {
        // Popups, checkboxes and layers cannot run between keys, so they take the value of the key
        // that holds at this time.
        const int choice = track ? (int)HeldKey(track->keys, seconds).number : (int)def.u.pd.dephault;
        const std::vector<std::string> choices = PopupChoices(def);
        // Choices count from 1, so choice 2 is choices[1]. A number outside the list is reported
        // as the bare number, which keeps the row readable instead of failing.
        return choice >= 1 && choice <= (int)choices.size() ? nlohmann::json(choices[(size_t)choice - 1]) : nlohmann::json(choice);
    }
    case PF_Param_CHECKBOX: return track ? HeldKey(track->keys, seconds).number != 0.0 : def.u.bd.dephault != 0;
    case PF_Param_LAYER: return LayerName(session, LayerParamAt(session, index, seconds));
    case PF_Param_ARBITRARY_DATA: return RecordToJson(RecordAt(session, index, seconds));
    default: return nullptr;
    }
}

// Keys are stored in seconds and may not fall exactly on a frame, so one within half a frame
// either way counts as being here. Entries that are not arrays starting with a number are passed
// over.
bool HasKeyNear(const nlohmann::json& keys, double seconds, double halfFrame)
{
    for (const nlohmann::json& key : keys)
        if (key.is_array() && !key.empty() && key[0].is_number() && std::abs(key[0].get<double>() - seconds) <= halfFrame)
            return true;
    return false;
}

// Builds one parameter's row for the state. A failing expression gives the row an "error" in place
// of "value", so the other parameters still show and the user can find the one to mend.
nlohmann::json ValueRow(ProjectSession& session, PF_ParamIndex index, double seconds)
{
    nlohmann::json row{{"index", index}};
    try {
        row["value"] = ValueAt(session, index, seconds);
    } catch (const ProjectError& error) {
        row["error"] = error.what();  // an expression that fails at this time
    }
    nlohmann::json entry = ParamEntry(session, index);
    const ParamTrack* track = FindTrack(session, index);
    // An expression that is switched off counts as none here, though its text stays in the
    // project.
    row["expression"] = track && !track->expression.text.empty() && track->expression.enabled;
    // An entry with an expression wraps the parameter's own value or keys. Unwrapping it first
    // lets the key tests below work on one form, whether or not there is an expression.
    if (IsExpressionEntry(entry)) entry = ReadExpressionEntry(entry, JsonPlace{}).own;
    const bool keyed = entry.is_object() && entry.contains("keys") && entry["keys"].is_array();
    row["animated"] = keyed;
    // With a step of 1 and a scale of 25 a frame lasts 0.04 s, so keys up to 0.02 s away match.
    const double halfFrame = 0.5 * (double)session.time.timeStep / (double)session.time.timeScale;
    row["keyHere"] = keyed && HasKeyNear(entry["keys"], seconds, halfFrame);
    return row;
}

// Resolves a request's parameter name to an index that may be edited: 400 for a name that is not a
// string or a parameter without a settable value, 404 for an unknown name, with up to three near
// matches to help correct it.
int RequireParamToEdit(const ProjectSession& session, const nlohmann::json& name)
{
    if (!name.is_string()) throw PreviewError(400, "\"param\": expected a parameter's name, got " + Describe(name));
    const int index = FindParam(session.effect, name.get<std::string>());
    if (index < 0) {
        std::string closest;
        for (const std::string& n : ClosestParamNames(session.effect, name.get<std::string>(), 3))
            closest += (closest.empty() ? "\"" : ", \"") + n + "\"";
        throw PreviewError(404, "unknown parameter " + Describe(name) + "; the closest names are " + closest);
    }
    // Index 0 is the layer the effect is applied to. It has a layer type, so HoldsValue alone
    // would let it through.
    if (index == 0 || !HoldsValue(session.effect.defs[(size_t)index]))
        throw PreviewError(400, "parameter " + Describe(name) + " holds no value that can be set");
    return index;
}

// The result refers into the request, which must outlive it. The presence test has to come first,
// because indexing a const JSON object with a missing key is undefined.
const nlohmann::json& RequireMember(const nlohmann::json& request, const char* name, const char* form)
{
    if (!request.is_object()) throw PreviewError(400, std::string("expected a JSON object ") + form + ", got " + Describe(request));
    if (!request.contains(name)) throw PreviewError(400, std::string("\"") + name + "\" missing; expected " + form);
    return request[name];
}

// Call this after the project has really been altered: tabs compare the version to learn that
// their view is stale, and dirty stays set until a save succeeds.
void Changed(PreviewSession& preview)
{
    ++preview.version;
    preview.dirty = true;
}

ControlPanel& PanelFor(PreviewSession& preview, const std::string& viewer, A_long frame)
{
    // Indexing adds an empty slot for a viewer seen for the first time, and the panel is built
    // into it on the next lines. Later requests get the same panel, so a drag begun by a click is
    // still known when the drag events arrive.
    std::unique_ptr<ControlPanel>& panel = preview.panels[viewer];
    const double seconds = SecondsOfFrame(*preview.session, frame);
    if (!panel) panel = std::make_unique<ControlPanel>(*preview.session, seconds);
    // An existing panel may have been left at another frame, so its time is set on each request.
    panel->seconds = seconds;
    return *panel;
}

PF_ParamIndex RequireControl(PreviewSession& preview, const nlohmann::json& name)
{
    const int index = RequireParamToEdit(*preview.session, name);
    const PF_ParamDef& def = preview.session->effect.defs[(size_t)index];
    // The flag alone is not enough: without a positive width and height there is no area to draw
    // or to send events to.
    if (!(def.ui_flags & PF_PUI_CONTROL) || def.ui_width <= 0 || def.ui_height <= 0)
        throw PreviewError(400, "parameter " + Describe(name) + " has no control area of its own");
    return index;
}

ControlEventType RequireEventType(const nlohmann::json& type)
{
    const std::pair<const char*, ControlEventType> types[] = {{"click", ControlEventType::CLICK},
                                                              {"drag", ControlEventType::DRAG},
                                                              {"release", ControlEventType::RELEASE},
                                                              {"cursor", ControlEventType::CURSOR}};
    // Comparing the JSON value itself means a number or null simply matches nothing and ends in
    // the 400 below.
    for (const auto& [name, value] : types)
        if (type == name) return value;
    throw PreviewError(400, "\"type\": expected \"click\", \"drag\", \"release\" or \"cursor\", got " + Describe(type));
}

// A missing member counts as 0, and fractions are rounded to the nearest whole pixel, with halves
// going away from zero: 12.5 becomes 13. The request must already be known to be an object.
int RequireCoordinate(const nlohmann::json& request, const char* name)
{
    const nlohmann::json value = request.value(name, nlohmann::json(0));
    if (!value.is_number()) throw PreviewError(400, std::string("\"") + name + "\": expected a number, got " + Describe(value));
    return (int)std::lround(value.get<double>());
}

// No "color" member means that the request brings no answer for a picker, which differs from
// answering with black.
std::optional<PickedColor> PickAnswer(const nlohmann::json& request)
{
    if (!request.contains("color")) return std::nullopt;
    const nlohmann::json& color = request["color"];
    PickedColor picked{};
    // The number test stands before the range test, so text or null is refused rather than
    // compared with 0 and 1.
    const bool valid = color.is_array() && color.size() == 3 &&
                       std::all_of(color.begin(), color.end(), [](const nlohmann::json& c) { return c.is_number() && c >= 0 && c <= 1; });
    if (!valid) throw PreviewError(400, "\"color\": expected [red, green, blue], each from 0 to 1, got " + Describe(color));
    for (size_t c = 0; c < 3; ++c) picked[c] = color[c].get<float>();
    return picked;
}

// The names are CSS cursor keywords, so a page can use them directly; cursors without a match here
// fall back to the default arrow.
const char* CursorName(PF_CursorType cursor)
{
    if (cursor == PF_Cursor_CROSSHAIRS) return "crosshair";
    if (cursor == PF_Cursor_FINGER_POINTER) return "pointer";
    return "default";
}

}  // namespace

PreviewSession::PreviewSession(const std::string& projectPath, const std::string& pluginPath)
{
    RegisterCameraLayerKind();
    RegisterMovieLayerKind();
    // Loading comes before the plug-in starts, so a project that cannot be read leaves nothing to
    // shut down.
    Project project = LoadProject(projectPath);
    StartPlugin(host, pluginPath);
    try {
        session = std::make_unique<ProjectSession>(host, std::move(project), std::vector<ParamOverride>{});
        PrepareRenderHost(*session);
        paramTable = PluginInfoJson(host)["params"];
    } catch (...) {
        // The destructor does not run when a constructor throws, so the plug-in is shut down here,
        // after the session that uses it is gone. A failure of the shutdown itself is swallowed so
        // that the rethrow reports the original cause.
        session.reset();
        try {
            ShutDownPlugin(host);
        } catch (const std::exception&) {
        }
        throw;
    }
}

PreviewSession::~PreviewSession()
{
    // An exception leaving a destructor would end the program, so a caller who wants to hear of a
    // failed shutdown calls ClosePreview first.
    try {
        ClosePreview(*this);
    } catch (const std::exception&) {
    }
}

void ClosePreview(PreviewSession& preview)
{
    // A missing session marks the preview as closed already, so the destructor does nothing after
    // an explicit close. The session is reset before the shutdown, so even a shutdown that throws
    // is not tried twice.
    if (!preview.session) return;
    preview.panels.clear();
    preview.session.reset();
    ShutDownPlugin(preview.host);
}

nlohmann::json PreviewParams(PreviewSession& preview)
{
    nlohmann::json rows = nlohmann::json::array();
    for (const auto& definition : preview.paramTable) {
        nlohmann::json row = definition;
        const int index = row["index"].get<int>();
        row["key"] = ProjectParamName(preview.session->effect, index);
        rows.push_back(row);
    }
    return rows;
}

// Gathers what a tab needs to redraw itself at one frame. The values are worked out anew on each
// call, expressions included, so they reflect edits made by other tabs.
nlohmann::json PreviewState(PreviewSession& preview, A_long frame)
{
    ProjectSession& session = *preview.session;
    const Composition& comp = session.project.composition;
    nlohmann::json layers = nlohmann::json::array();
    // Layers without a name are left out of the list.
    for (const ProjectLayer& layer : session.project.layers)
        if (!layer.name.empty()) layers.push_back(layer.name);
    const double seconds = SecondsOfFrame(session, frame);
    nlohmann::json values = nlohmann::json::array();
    // Starts at 1 because parameter 0 is the effect's own input layer, not something to set.
    for (size_t i = 1; i < session.effect.defs.size(); ++i)
        if (HoldsValue(session.effect.defs[i])) values.push_back(ValueRow(session, (PF_ParamIndex)i, seconds));
    return {{"version", preview.version},
            {"dirty", preview.dirty},
            {"project", session.project.file},
            {"frame", frame},
            {"composition",
             {{"width", comp.width}, {"height", comp.height}, {"frameRate", comp.frameRate}, {"frameCount", session.frameCount}}},
            {"layers", layers},
            {"values", values}};
}

// Renders one frame and encodes it. The clock stops before the PNG is made, so the time shown is
// that of the render and not of the encoding.
PreviewFrame RenderPreview(PreviewSession& preview, A_long frame, int downsample)
{
    if (downsample != 1 && downsample != 2 && downsample != 4)
        throw PreviewError(400, "\"downsample\": expected 1, 2 or 4, got " + std::to_string(downsample));
    const auto start = std::chrono::steady_clock::now();
    OutputWorld output;
    try {
        output = RenderProjectFrame(*preview.session, frame, RenderOptions{PF_PixelFormat_ARGB32, {downsample, downsample}});
    } catch (const ProjectError& error) {
        throw PreviewError(422, error.what());  // an expression or a layer's image that fails at this frame
    }
    PreviewFrame result;
    result.milliseconds = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    result.width = output.world.width;
    result.height = output.world.height;
    result.png = EncodePng8(output.world);
    return result;
}

// Every member of the request is checked before the project is touched, so a bad frame cannot
// leave a half-made edit. The returned text is the newest entry of the session's list of changes,
// which relies on SetParamValueAt having added one.
std::string EditPreviewParam(PreviewSession& preview, const nlohmann::json& request)
{
    const char* form = "{\"param\": name, \"value\": v, \"frame\": n}";
    ProjectSession& session = *preview.session;
    const int index = RequireParamToEdit(session, RequireMember(request, "param", form));
    const nlohmann::json& value = RequireMember(request, "value", form);
    const A_long frame = RequireFrame(preview, RequireMember(request, "frame", form));
    try {
        SetParamValueAt(session, index, SecondsOfFrame(session, frame), value);
    } catch (const ProjectError& error) {
        throw PreviewError(422, error.what());
    }
    Changed(preview);
    return session.changes.back();
}

std::vector<std::string> PressPreviewButton(PreviewSession& preview, const nlohmann::json& request)
{
    const nlohmann::json& name = RequireMember(request, "button", "{\"button\": name}");
    if (!name.is_string()) throw PreviewError(400, "\"button\": expected a button's name, got " + Describe(name));
    ProjectSession& session = *preview.session;
    PF_ParamIndex index = 0;
    try {
        index = FindButton(session.effect, name.get<std::string>());
    } catch (const ProjectError& error) {
        throw PreviewError(404, error.what());
    }
    // The length of the list before the press is the only way to tell, after an exception, whether
    // the button had already edited something.
    const size_t before = session.changes.size();
    try {
        std::vector<std::string> changes = PressButton(session, index);
        if (!changes.empty()) Changed(preview);
        return changes;
    } catch (...) {
        // Without this the tabs would go on showing the old values, and the project would look
        // saved although it differs from its file.
        if (session.changes.size() > before) Changed(preview);  // edits made before the failure stay
        throw;
    }
}

// The frame is used as given, so callers check it with RequireFrame beforehand. Drawing goes
// through the viewer's own panel, and so shows that tab's state of the control.
std::vector<unsigned char> DrawPreviewControl(PreviewSession& preview, const std::string& viewer, const nlohmann::json& name,
                                              A_long frame)
{
    const PF_ParamIndex index = RequireControl(preview, name);
    const RgbaImage image = DrawControlArea(PanelFor(preview, viewer, frame), index, 1);
    return EncodePng(image.pixels, image.width, image.height);
}

// Checks and converts the whole request into one ControlEvent, sends it through the viewer's
// panel, and reports what came of it. The same panel must serve click, drag and release, so a tab
// has to keep its viewer name throughout.
nlohmann::json SendPreviewControlEvent(PreviewSession& preview, const nlohmann::json& request)
{
    const char* form = "{\"param\": name, \"frame\": n, \"viewer\": id, \"type\": t, \"x\": h, \"y\": v}";
    ControlEvent event;
    event.index = RequireControl(preview, RequireMember(request, "param", form));
    const A_long frame = RequireFrame(preview, RequireMember(request, "frame", form));
    const nlohmann::json& viewer = RequireMember(request, "viewer", form);
    if (!viewer.is_string()) throw PreviewError(400, "\"viewer\": expected the tab's name, got " + Describe(viewer));
    event.type = RequireEventType(RequireMember(request, "type", form));
    event.x = RequireCoordinate(request, "x");
    event.y = RequireCoordinate(request, "y");
    // A missing count reads as 0 and is raised to 1, a single click; 7 is lowered to 3.
    event.clicks = std::clamp(RequireCoordinate(request, "clicks"), 1, 3);
    event.ctrl = request.value("ctrl", false) == true;
    event.pickAnswer = PickAnswer(request);
    ControlEventResult result;
    try {
        result = SendControlEvent(PanelFor(preview, viewer.get<std::string>(), frame), event);
    } catch (const ProjectError& error) {
        throw PreviewError(422, error.what());
    }
    // An error the effect returns is answered with 500 and its own message, apart from the 422 for
    // a ProjectError thrown on the way.
    if (result.err != PF_Err_NONE)
        throw PreviewError(500, "the effect answered the " + Describe(request["type"]) + " with error " + std::to_string(result.err) +
                                    (result.message.empty() ? "" : ": " + result.message));
    // This comes before the answer is built, so the sender gets the version its own change
    // produced and need not take it for another tab's.
    if (result.changed) Changed(preview);
    nlohmann::json answer{{"changed", result.changed}, {"handled", result.handled}, {"version", preview.version}, {"dirty", preview.dirty}};
    if (result.cursor) answer["cursor"] = CursorName(*result.cursor);
    if (result.picker)
        answer["picker"] = {{"title", result.picker->title},
                            {"sample", {result.picker->sample[0], result.picker->sample[1], result.picker->sample[2]}},
                            {"answered", result.picker->answer.has_value()}};
    return answer;
}

void SavePreview(PreviewSession& preview)
{
    // The flag is cleared only once the save has returned; if it throws, the project stays marked
    // as changed.
    SaveProject(preview.session->project, preview.session->project.file);
    preview.dirty = false;
    // Saving alters no value, but the new version lets the other tabs notice that dirty has gone
    // back to false.
    ++preview.version;
}

A_long RequireFrame(const PreviewSession& preview, const nlohmann::json& value)
{
    const A_long count = preview.session->frameCount;
    const std::string range = "a frame from 0 to " + std::to_string(count - 1);
    // Only JSON integers pass, so 3.0 is refused like text is.
    if (!value.is_number_integer()) throw PreviewError(400, "\"frame\": expected " + range + ", got " + Describe(value));
    // Read at 64 bits and compared before narrowing: 4294967296 cut to 32 bits would become 0 and
    // pass as the first frame.
    const long long frame = value.get<long long>();
    if (frame < 0 || frame >= count) throw PreviewError(400, "\"frame\": expected " + range + ", got " + Describe(value));
    return (A_long)frame;
}

}  // namespace hostapp
