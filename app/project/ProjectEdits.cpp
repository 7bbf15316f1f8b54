/*
 * Changes a loaded project in memory so that the JSON to be saved and the values read from it stay
 * in step. An edit to a property fetches its entry with PropertyEntry, splits it into expression
 * and own value, changes one of the two and hands the rejoined entry to ReplacePropertyEntry. The
 * new entry is read in full before anything is stored, so one that does not read throws with the
 * session unchanged. Null layers keep their settings in the layer's entry and transform,
 * parameters in project.params and session.tracks. The note in session.changes is added only after
 * the new entry has been stored.
 */
#include "app/project/ProjectEdits.h"
#include <algorithm>
#include <cmath>
#include "app/project/NullLayer.h"
#include "app/project/ProjectError.h"
#include "app/project/RecordJson.h"

namespace hostapp {

namespace {

JsonPlace LayerPlace(const Project& project, int layer)
{
    return JsonPlace{project.file, "layers"}.Element((size_t)layer);
}

// Returns a reference into project.layers, so it holds only until a layer is inserted or removed.
// The range is tested before the kind, which is read from the indexed layer.
ProjectLayer& RequireNull(ProjectSession& session, int layer)
{
    Project& project = session.project;
    if (layer < 0 || layer >= (int)project.layers.size() || project.layers[(size_t)layer].kind != "null")
        throw ProjectError(project.file, "layers", "layer " + std::to_string(layer) + " is not a null layer");
    return project.layers[(size_t)layer];
}

// Reads the null's changed entry as the loader would and, when it reads, keeps it.
void ReplaceNullEntry(ProjectSession& session, int layer, const nlohmann::json& entry)
{
    ProjectLayer& target = RequireNull(session, layer);
    const Project& project = session.project;
    // Read into a separate layer first: if this throws, neither the entry nor the transform has
    // been touched. Only those two are then taken over, so the layer keeps its name.
    ProjectLayer read = LoadNullLayer(entry, LayerContext{LayerPlace(project, layer), "", project.composition});
    target.entry = entry;
    target.transform = read.transform;
}

// For the change list: one value stands bare, as 45, and several go in brackets, as [10, 20, 0].
std::string NumberList(const std::vector<double>& values)
{
    if (values.size() == 1) return FormatNumber(values[0]);
    std::string text;
    for (double v : values) text += (text.empty() ? "[" : ", ") + FormatNumber(v);
    return text + "]";
}

// The key under which the project sets the parameter, or the name a new setting gets.
std::string ParamKeyInProject(const ProjectSession& session, int index)
{
    const nlohmann::json& params = session.project.params;
    // A project may spell one parameter in several ways, such as "Seed", "Turbulence/Seed" or
    // "#61", so keys are compared by the index they resolve to. Comparing the text would add a
    // second setting beside the one already there.
    for (auto it = params.begin(); it != params.end(); ++it)
        if (FindParam(session.effect, it.key()) == index) return it.key();
    return ProjectParamName(session.effect, index);
}

// The property's entry as the project writes it (null where it is not set) and its place.
nlohmann::json PropertyEntry(const ProjectSession& session, const PropertyRef& property, JsonPlace& place)
{
    const Project& project = session.project;
    if (property.param >= 0) {
        const std::string key = ParamKeyInProject(session, property.param);
        place = JsonPlace{project.file, "effect.params"}.Member(key);
        // The const operator[] may only be used on a key that exists, hence the contains test. The
        // result is a copy, which a caller can change without touching the project.
        return project.params.contains(key) ? project.params[key] : nlohmann::json();
    }
    const ProjectLayer& layer = project.layers[(size_t)property.layer];
    const char* name = TRANSFORM_PROPERTIES[property.property].name;
    place = LayerPlace(project, property.layer).Member("transform").Member(name);
    return layer.entry.contains("transform") && layer.entry["transform"].contains(name) ? layer.entry["transform"][name]
                                                                                         : nlohmann::json();
}

// Puts the property's new entry (null: not set) into the project, read as the loader reads it.
void ReplacePropertyEntry(ProjectSession& session, const PropertyRef& property, const nlohmann::json& value)
{
    Project& project = session.project;
    if (property.param < 0) {
        RequireNull(session, property.layer);
        nlohmann::json entry = project.layers[(size_t)property.layer].entry;
        const char* name = TRANSFORM_PROPERTIES[property.property].name;
        if (value.is_null()) {
            // Without this test operator[] would create a null transform member, and erasing a key
            // from a null value throws.
            if (entry.contains("transform")) entry["transform"].erase(name);
        } else {
            entry["transform"][name] = value;
        }
        ReplaceNullEntry(session, property.layer, entry);
        return;
    }
    const std::string key = ParamKeyInProject(session, property.param);
    auto& tracks = session.tracks;
    auto same = std::find_if(tracks.begin(), tracks.end(), [&](const ParamTrack& t) { return t.index == property.param; });
    // A parameter without a setting has no track either, which is also how BindParams leaves one
    // that nothing sets.
    if (value.is_null()) {
        project.params.erase(key);
        if (same != tracks.end()) tracks.erase(same);
        return;
    }
    // Reading comes before either store: a value the parameter cannot hold throws here, while
    // project.params and the tracks still agree. The iterator found above stays valid because the
    // tracks have not changed since.
    ParamTrack track = ReadParamTrack(value, JsonPlace{project.file, "effect.params"}.Member(key), session.effect,
                                      property.param, project);
    project.params[key] = value;
    if (same != tracks.end()) {
        *same = std::move(track);
    } else {
        tracks.push_back(std::move(track));
        // Restores the host index order that BindParams gives the tracks: with tracks 2 and 7
        // present, a new track 4 is appended and then moves between them.
        std::sort(tracks.begin(), tracks.end(), [](const ParamTrack& a, const ParamTrack& b) { return a.index < b.index; });
    }
}

// The entry split into its expression and its own value.
ExpressionEntry SplitEntry(const nlohmann::json& value, const JsonPlace& place)
{
    if (IsExpressionEntry(value)) return ReadExpressionEntry(value, place);
    return ExpressionEntry{{}, value, place};
}

// The keys with value at seconds: the key within half a frame of it takes the value, or a new key
// goes in at its place in time.
nlohmann::json WithKeyAt(const nlohmann::json& own, double seconds, double halfFrame, const nlohmann::json& value)
{
    nlohmann::json keyed = own;
    nlohmann::json& keys = keyed["keys"];
    size_t at = 0;
    // Skips keys more than half a frame before the time, and stops early at an entry that is not
    // an array starting with a number. At 30 fps halfFrame is about 0.0167: with keys at 0, 1 and
    // 2 s, a time of 1.01 stops at the key at 1 s, which is inside the window and takes the value.
    // A time of 1.5 stops at the key at 2 s, which is beyond it, so a new key goes in at index 2.
    while (at < keys.size() && keys[at].is_array() && !keys[at].empty() && keys[at][0].is_number() &&
           keys[at][0].get<double>() < seconds - halfFrame)
        ++at;
    const bool same = at < keys.size() && keys[at].is_array() && keys[at].size() >= 2 && keys[at][0].is_number() &&
                      keys[at][0].get<double>() <= seconds + halfFrame;
    if (same)
        keys[at][1] = value;
    else
        keys.insert(keys.begin() + (std::ptrdiff_t)at, nlohmann::json::array({seconds, value}));
    return keyed;
}

}  // namespace

std::string PropertyName(const ProjectSession& session, const PropertyRef& property)
{
    if (property.param >= 0) return "\"" + ProjectParamName(session.effect, property.param) + "\"";
    return "layer \"" + session.project.layers[(size_t)property.layer].name + "\" " + TRANSFORM_PROPERTIES[property.property].name;
}

void AddNullLayer(ProjectSession& session, const std::string& name)
{
    Project& project = session.project;
    if (name.empty()) throw ProjectError(project.file, "layers", "a new layer needs a name");
    // Testing the topmost namesake is enough: a null and a layer of another kind cannot share a
    // name, so if the first is a null they all are.
    const int same = FindLayer(project, name);
    if (same >= 0 && project.layers[(size_t)same].kind != "null")
        throw ProjectError(project.file, "layers", "a layer that is not a null is named \"" + name + "\"; only nulls may share a name");
    const nlohmann::json entry = NewNullEntry(name);
    // Loaded before any index moves, so a failure here leaves the layers, effectLayer and the keys
    // as they were.
    ProjectLayer layer = LoadNullLayer(entry, LayerContext{LayerPlace(project, 0), "", project.composition});
    layer.name = name;
    layer.entry = entry;
    project.layers.insert(project.layers.begin(), std::move(layer));
    // The other layers have moved down one, so an index held elsewhere must follow: an effect on
    // layer 1 is now on layer 2.
    ++project.effectLayer;
    // Keys of layer parameters hold layer indices too. LAYER_NONE is left alone because adding one
    // to -1 would turn "no layer" into layer 0, the new null.
    for (ParamTrack& track : session.tracks)
        for (ParamKey& key : track.keys)
            if (key.layer != LAYER_NONE) ++key.layer;
    session.changes.push_back("added the null layer \"" + name + "\" on top");
}

void SetLayerThreeD(ProjectSession& session, int layer, bool threeD)
{
    nlohmann::json entry = RequireNull(session, layer).entry;
    entry["threeD"] = threeD;
    ReplaceNullEntry(session, layer, entry);
    session.changes.push_back("layer \"" + session.project.layers[(size_t)layer].name + "\": 3D " + (threeD ? "on" : "off"));
}

void SetTransformValue(ProjectSession& session, int layer, TransformProperty property, const std::vector<double>& value)
{
    RequireNull(session, layer);
    const PropertyRef ref{-1, layer, property};
    JsonPlace place;
    // SplitEntry takes place by reference, so it sees what PropertyEntry has filled in although
    // both are arguments of one call.
    ExpressionEntry entry = SplitEntry(PropertyEntry(session, ref, place), place);
    // An own value written as an object holds keys, and storing a plain value over it would
    // discard them.
    if (entry.own.is_object()) place.Fail("the property has keys; a value of its own cannot be set");
    const nlohmann::json number = value.size() == 1 ? nlohmann::json(value[0]) : nlohmann::json(value);
    ReplacePropertyEntry(session, ref, ExpressionEntryJson(entry.expression, number));
    session.changes.push_back(PropertyName(session, ref) + " set to " + NumberList(value));
}

void SetExpression(ProjectSession& session, const PropertyRef& property, const std::string& text)
{
    JsonPlace place;
    ExpressionEntry entry = SplitEntry(PropertyEntry(session, property, place), place);
    entry.expression = ExpressionText{text, true};
    ReplacePropertyEntry(session, property, ExpressionEntryJson(entry.expression, entry.own));
    session.changes.push_back(PropertyName(session, property) +
                              (text.empty() ? ": expression removed" : ": expression set to " + text));
}

void SetExpressionEnabled(ProjectSession& session, const PropertyRef& property, bool enabled)
{
    JsonPlace place;
    ExpressionEntry entry = SplitEntry(PropertyEntry(session, property, place), place);
    if (entry.expression.text.empty()) place.Fail("has no expression to switch " + std::string(enabled ? "on" : "off"));
    // Returning here also keeps a switch that changes nothing out of session.changes.
    if (entry.expression.enabled == enabled) return;
    entry.expression.enabled = enabled;
    ReplacePropertyEntry(session, property, ExpressionEntryJson(entry.expression, entry.own));
    session.changes.push_back(PropertyName(session, property) + ": expression " + (enabled ? "enabled" : "disabled"));
}

nlohmann::json ParamEntry(const ProjectSession& session, int param)
{
    JsonPlace place;
    // A param of 0 or more takes the parameter branch of PropertyEntry, which does not read the
    // layer and transform property given here.
    return PropertyEntry(session, PropertyRef{param, -1, TRANSFORM_POSITION}, place);
}

void SetParamValueAt(ProjectSession& session, int param, double seconds, const nlohmann::json& value)
{
    const PropertyRef ref{param, -1, TRANSFORM_POSITION};
    JsonPlace place;
    ExpressionEntry entry = SplitEntry(PropertyEntry(session, ref, place), place);
    const bool keyed = entry.own.is_object() && entry.own.contains("keys") && entry.own["keys"].is_array();
    // Half a frame in seconds: a timeStep of 1 at a timeScale of 30 gives 0.5 / 30, about 0.0167.
    const double halfFrame = 0.5 * (double)session.time.timeStep / (double)session.time.timeScale;
    // Without keys the time plays no part and the value replaces the whole own value.
    const nlohmann::json own = keyed ? WithKeyAt(entry.own, seconds, halfFrame, value) : value;
    ReplacePropertyEntry(session, ref, ExpressionEntryJson(entry.expression, own));
    // Runs after the track has been replaced, so that the new record is in place when the handles
    // are remade.
    if (session.effect.defs[(size_t)param].param_type == PF_Param_ARBITRARY_DATA) RemakeRecordHandles(session, param);
    session.changes.push_back(PropertyName(session, ref) + " set to " + Describe(value) +
                              (keyed ? " at " + FormatNumber(seconds) + " s" : ""));
}

void SetRecordValue(ProjectSession& session, int index, double seconds, const std::vector<uint8_t>& flat)
{
    SetParamValueAt(session, index, seconds, RecordToJson(flat));
    // The JSON form leaves out what a record keeps past its count; the key at that time (the
    // nearest) holds the record whole, as the effect left it.
    for (ParamTrack& track : session.tracks) {
        if (track.index != index || track.keys.empty()) continue;
        // A constant has a single key, which is the nearest whatever its time; a key just added at
        // seconds lies at distance 0.
        auto nearest = std::min_element(track.keys.begin(), track.keys.end(), [&](const ParamKey& a, const ParamKey& b) {
            return std::fabs(a.seconds - seconds) < std::fabs(b.seconds - seconds);
        });
        nearest->record = flat;
        // The handles SetParamValueAt remade date from before the whole stored form was put in, so
        // they are remade again.
        RemakeRecordHandles(session, index);
    }
}

}  // namespace hostapp
