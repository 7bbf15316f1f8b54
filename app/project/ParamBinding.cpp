/*
 * Binds the parameter values of a project and of the command line to an effect's parameters.
 * BindParams resolves each name to an index with RequireParam, reads the value with ReadParamTrack
 * into a track of one or more keys, and returns the tracks sorted by index, at most one per
 * parameter. ValueKey converts a single value by the parameter's type, both for plain values and
 * for each key of an animation. Errors leave through the JsonPlace of the value at fault, with the
 * accepted choices or closest names in the message where they help.
 */
#include "app/project/ParamBinding.h"
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include "app/project/JsonRead.h"
#include "app/project/ProjectError.h"
#include "app/project/RecordJson.h"

namespace hostapp {

namespace {

// Angles are 16.16 fixed point, so a stored angle stays within 32767 degrees either way.
constexpr double ANGLE_LIMIT_DEGREES = 32767.0;

bool IsGroup(const PF_ParamDef& def)
{
    return def.param_type == PF_Param_GROUP_START || def.param_type == PF_Param_GROUP_END;
}

// Every name a parameter answers to: its own name where it is the first of that name,
// "Group/Name" inside a group, and "#N".
struct ParamName {
    std::string name;
    int index;
};

// Starts at 1 because index 0 is the input layer. With "Amount" at 1 and a second "Amount" at 3
// inside the group "Glow", the list holds "Amount" for 1 and "Glow/Amount" for 3. Groups
// themselves get no entry, and the "#N" form is left to FindParam.
std::vector<ParamName> ParamNames(const EffectParams& effect)
{
    std::vector<ParamName> names;
    std::string group;
    for (size_t i = 1; i < effect.defs.size(); ++i) {
        const PF_ParamDef& def = effect.defs[i];
        if (def.param_type == PF_Param_GROUP_START) group = def.name;
        if (def.param_type == PF_Param_GROUP_END) group.clear();
        if (IsGroup(def)) continue;
        const bool first = std::none_of(names.begin(), names.end(), [&](const ParamName& n) { return n.name == def.name; });
        if (first) names.push_back(ParamName{def.name, (int)i});
        if (!group.empty()) names.push_back(ParamName{group + "/" + def.name, (int)i});
    }
    return names;
}

// Counts the insertions, deletions and replacements that turn a into b, ignoring case: "blr" to
// "Blur" is 1. A single row of the table is kept, where row[j] is the distance from the part of a
// read so far to the first j characters of b.
size_t EditDistance(const std::string& a, const std::string& b)
{
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            const size_t above = row[j];
            const bool same = std::tolower((unsigned char)a[i - 1]) == std::tolower((unsigned char)b[j - 1]);
            // At this point row[j] still holds the previous row's value and row[j - 1] already the
            // new one; diagonal saves the previous row's j - 1, which has been overwritten.
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (same ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

std::string Quoted(const std::vector<std::string>& items)
{
    std::string text;
    for (const std::string& item : items) text += (text.empty() ? "\"" : ", \"") + item + "\"";
    return text;
}

ParamKey PopupKey(const nlohmann::json& value, const JsonPlace& place, const PF_ParamDef& def)
{
    const std::vector<std::string> choices = PopupChoices(def);
    ParamKey key;
    if (value.is_string()) {
        // The text must match a choice exactly, including case; of two equal choices the first is
        // taken.
        auto found = std::find(choices.begin(), choices.end(), value.get<std::string>());
        if (found == choices.end()) place.Fail("expected one of " + Quoted(choices) + ", got " + Describe(value));
        // Choices are numbered from 1, so the second one is stored as 2.
        key.number = (double)(found - choices.begin() + 1);
    } else if (value.is_number()) {
        key.number = RequireWhole(value, place, 1, (int)choices.size());
    } else {
        place.Fail("expected one of " + Quoted(choices) + " or its number from 1 to " + std::to_string(choices.size()) +
                   ", got " + Describe(value));
    }
    return key;
}

ParamKey LayerKey(const nlohmann::json& value, const JsonPlace& place, const Project& project)
{
    ParamKey key;
    // A null value is accepted and returns the key as constructed, without looking up a layer.
    if (value.is_null()) return key;
    if (!value.is_string()) place.Fail("expected a layer's name or null, got " + Describe(value));
    key.layer = FindLayer(project, value.get<std::string>());
    if (key.layer < 0) {
        std::vector<std::string> names;
        for (const ProjectLayer& layer : project.layers)
            if (!layer.name.empty()) names.push_back(layer.name);
        place.Fail("no layer is named " + Describe(value) + "; the layers are " + (names.empty() ? "none" : Quoted(names)));
    }
    const ProjectLayer& layer = project.layers[(size_t)key.layer];
    // A null layer can be found by name but has nothing to show, so it is refused here rather than
    // when rendering.
    if (!HasPixels(layer))
        place.Fail(Describe(value) + " is a " + layer.kind +
                   " layer and has no pixels; expected a layer with pixels (an image, sequence, movie or solid)");
    return key;
}

// One value of the parameter's type, not animated.
ParamKey ValueKey(const nlohmann::json& value, const JsonPlace& place, const EffectParams& effect, int index,
                  const Project& project)
{
    const PF_ParamDef& def = effect.defs[(size_t)index];
    ParamKey key;
    switch (def.param_type) {
    case PF_Param_FLOAT_SLIDER:
        key.number = RequireNumberIn(value, place, def.u.fs_d.valid_min, def.u.fs_d.valid_max);
        return key;
    case PF_Param_ANGLE:
        // Stored as whole 16.16 units: 1.5 degrees becomes 98304. The limit of 32767 degrees
        // becomes 2147418112, which still fits a signed 32-bit number.
        key.number = (double)std::llround(RequireNumberIn(value, place, -ANGLE_LIMIT_DEGREES, ANGLE_LIMIT_DEGREES) * 65536.0);
        return key;
    case PF_Param_POPUP:
        return PopupKey(value, place, def);
    case PF_Param_CHECKBOX:
        if (!value.is_boolean()) place.Fail("expected true or false, got " + Describe(value));
        key.number = value.get<bool>() ? 1.0 : 0.0;
        return key;
    case PF_Param_LAYER:
        return LayerKey(value, place, project);
    case PF_Param_ARBITRARY_DATA: {
        // The record is read against the effect's flattened default, so without one there is
        // nothing to build on.
        const std::vector<uint8_t>& flat = effect.flatDefaults[(size_t)index];
        if (flat.empty()) place.Fail("the effect gave this parameter no default record to start from");
        key.record = RecordFromJson(value, place, flat);
        return key;
    }
    default:
        place.Fail("this parameter holds no value that a project can set");
    }
}

// ReadKeys gets this answer: for the other types, such as popups, checkboxes and layers, each key
// holds until the next.
bool Eases(const PF_ParamDef& def)
{
    return def.param_type == PF_Param_FLOAT_SLIDER || def.param_type == PF_Param_ANGLE ||
           def.param_type == PF_Param_ARBITRARY_DATA;
}

// DefaultTrack relies on this choice, as it knows the defaults of these two types only.
bool TakesExpression(const PF_ParamDef& def)
{
    return def.param_type == PF_Param_FLOAT_SLIDER || def.param_type == PF_Param_ANGLE;
}

// The parameter's default as its one key, where an expression entry gives no value of its own.
ParamTrack DefaultTrack(const EffectParams& effect, int index)
{
    const PF_ParamDef& def = effect.defs[(size_t)index];
    ParamKey key;
    // An angle's default is already in 16.16 units, the same as ValueKey stores, so it is not
    // scaled again.
    key.number = def.param_type == PF_Param_ANGLE ? (double)def.u.ad.dephault : (double)def.u.fs_d.dephault;
    return ParamTrack{index, {key}, {}};
}

// Returns the index of a parameter that can hold a value, or fails with the reason. The group test
// comes before the unknown-name test so that a group's name gets the more useful hint. Names
// written "#N" can reach index 0, groups and buttons, so these are refused after the lookup.
int RequireParam(const EffectParams& effect, const std::string& name, const JsonPlace& place)
{
    const int index = FindParam(effect, name);
    const bool group = std::any_of(effect.defs.begin(), effect.defs.end(), [&](const PF_ParamDef& def) {
        return def.param_type == PF_Param_GROUP_START && def.name == name;
    });
    if (index < 0 && group) place.Fail("a group holds no value; name a parameter inside it, \"" + name + "/...\"");
    if (index < 0) place.Fail("unknown parameter; the closest names are " + Quoted(ClosestParamNames(effect, name, 3)));
    const PF_ParamDef& def = effect.defs[(size_t)index];
    if (index == 0) place.Fail("the input layer is the layer the effect is applied to: set it with effect.layer");
    if (IsGroup(def) || def.param_type == PF_Param_BUTTON) place.Fail("this parameter holds no value that a project can set");
    return index;
}

}  // namespace

ParamTrack ReadParamTrack(const nlohmann::json& value, const JsonPlace& place, const EffectParams& effect, int index,
                          const Project& project)
{
    const PF_ParamDef& def = effect.defs[(size_t)index];
    if (IsExpressionEntry(value)) {
        if (!TakesExpression(def)) place.Fail("only sliders and angles take an expression");
        const ExpressionEntry entry = ReadExpressionEntry(value, place);
        // The value under the expression is read by this same function, so it may be a plain value
        // or keys; only then is the expression attached.
        ParamTrack track = entry.own.is_null() ? DefaultTrack(effect, index)
                                               : ReadParamTrack(entry.own, entry.ownPlace, effect, index, project);
        track.expression = entry.expression;
        return track;
    }
    ParamTrack track;
    track.index = index;
    // An object without "keys" is a plain value too, as a record can be written as an object.
    if (!value.is_object() || !value.contains("keys")) {
        track.keys.push_back(ValueKey(value, place, effect, index, project));
        return track;
    }
    RejectUnknownKeys(value, place, {"keys"});
    ReadKeys(value["keys"], place.Member("keys"), Eases(def),
             [&](double seconds, const nlohmann::json& v, const JsonPlace& at, const KeyEasing& easing) {
                 // ReadKeys hands the keys over in order of time, so appending keeps the track
                 // sorted.
                 ParamKey key = ValueKey(v, at, effect, index, project);
                 key.seconds = seconds;
                 key.easing = easing;
                 track.keys.push_back(std::move(key));
             });
    return track;
}

// Gives a name that FindParam leads back to this same index, the plain name before the one with
// its group. The lookup matters because another parameter may answer to that name first. Where no
// name qualifies, "#N" is returned.
std::string ProjectParamName(const EffectParams& effect, int index)
{
    for (const ParamName& n : ParamNames(effect))
        if (n.index == index && FindParam(effect, n.name) == index) return n.name;
    return "#" + std::to_string(index);
}

ParamOverride ParseOverride(const std::string& text)
{
    // Splits at the first equals sign, so the value may contain more of them.
    const size_t equals = text.find('=');
    if (equals == std::string::npos || equals == 0)
        throw ProjectError("--set", text, "expected KEY=VALUE, a parameter name and its value");
    ParamOverride o;
    o.name = text.substr(0, equals);
    const std::string value = text.substr(equals + 1);
    // Parsed without exceptions: "Amount=5" gives the number 5, while "Mode=Add" is not JSON and
    // is kept as the text "Add". An empty value becomes empty text in the same way.
    o.value = nlohmann::json::parse(value, nullptr, false);
    if (o.value.is_discarded()) o.value = value;
    return o;
}

int FindParam(const EffectParams& effect, const std::string& name)
{
    if (name.size() > 1 && name[0] == '#' && std::all_of(name.begin() + 1, name.end(), ::isdigit)) {
        // At most four digits are converted, which keeps stol from overflowing. A longer or too
        // large number gives -1, as an unknown name does.
        const long index = name.size() < 6 ? std::stol(name.substr(1)) : -1;
        return index >= 0 && index < (long)effect.defs.size() ? (int)index : -1;
    }
    for (const ParamName& n : ParamNames(effect))
        if (n.name == name) return n.index;
    return -1;
}

std::vector<std::string> ClosestParamNames(const EffectParams& effect, const std::string& name, size_t most)
{
    // Names that hold the text come first ("Swirl" finds "Swirl Angle"), then the fewest edits away.
    auto lower = [](std::string text) {
        for (char& c : text) c = (char)std::tolower((unsigned char)c);
        return text;
    };
    const std::string wanted = lower(name);
    std::vector<std::pair<std::pair<bool, size_t>, ParamName>> ranked;
    for (const ParamName& n : ParamNames(effect)) {
        const bool holds = !wanted.empty() && lower(n.name).find(wanted) != std::string::npos;
        // Pairs compare their first member first and false sorts before true, hence the negation.
        // For "swirl", "Swirl Angle" ranks ahead of "Swim" although it is more edits away.
        ranked.push_back({{!holds, EditDistance(name, n.name)}, n});
    }
    // A stable sort leaves equally ranked names in the effect's own order.
    std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    // One name per parameter: its best-placed one.
    std::vector<std::string> names;
    std::vector<int> indices;
    for (const auto& [rank, n] : ranked) {
        if (names.size() == most) break;
        // A parameter can be listed twice, as "Name" and "Group/Name"; the better-ranked one has
        // been taken already.
        if (std::find(indices.begin(), indices.end(), n.index) != indices.end()) continue;
        indices.push_back(n.index);
        names.push_back(n.name);
    }
    return names;
}

std::vector<std::string> PopupChoices(const PF_ParamDef& def)
{
    std::vector<std::string> choices;
    // A missing list is read as empty text, which yields a single empty choice.
    const char* text = def.u.pd.u.namesptr ? def.u.pd.u.namesptr : "";
    std::string item;
    for (const char* p = text;; ++p) {
        // The end of the text closes the last item just as a bar does: "Add|Screen" gives two
        // choices, and "A||B" three with an empty one in the middle, so the numbering stays in
        // step.
        if (*p == '|' || *p == '\0') {
            choices.push_back(item);
            item.clear();
            if (*p == '\0') break;
        } else {
            item += *p;
        }
    }
    // The declared count can only shorten the list; a higher count adds nothing.
    if (def.u.pd.num_choices > 0 && (size_t)def.u.pd.num_choices < choices.size()) choices.resize((size_t)def.u.pd.num_choices);
    return choices;
}

std::vector<ParamTrack> BindParams(const Project& project, const EffectParams& effect,
                                   const std::vector<ParamOverride>& overrides)
{
    std::vector<ParamTrack> tracks;
    std::vector<std::string> names;  // as the project names each track, for a parameter named twice
    // Parameters are compared by index, not by name, so "Amount" and "#1" count as the same one.
    // The project may set it only once, while an override replaces the whole track, keys and
    // expression included.
    auto set = [&](const std::string& name, const nlohmann::json& value, const JsonPlace& place, bool replace) {
        ParamTrack track = ReadParamTrack(value, place, effect, RequireParam(effect, name, place), project);
        auto same = std::find_if(tracks.begin(), tracks.end(), [&](const ParamTrack& t) { return t.index == track.index; });
        if (same == tracks.end()) {
            tracks.push_back(std::move(track));
            // Kept in step with tracks. A replaced track keeps its old name here, which does no
            // harm because only the project's pass reads the names.
            names.push_back(name);
        } else if (replace) {
            *same = std::move(track);
        } else {
            place.Fail("the same parameter is set as \"" + names[(size_t)(same - tracks.begin())] + "\"; set it once");
        }
    };
    const JsonPlace params{project.file, "effect.params"};
    for (auto it = project.params.begin(); it != project.params.end(); ++it)
        set(it.key(), it.value(), params.Member(it.key()), false);
    // Overrides come after the project's own values so that they win; of two for the same
    // parameter the later one stays.
    for (const ParamOverride& o : overrides) set(o.name, o.value, JsonPlace{"--set", o.name}, true);
    // Sorting must wait until all values are set, because it breaks the match between tracks and
    // names.
    std::sort(tracks.begin(), tracks.end(), [](const ParamTrack& a, const ParamTrack& b) { return a.index < b.index; });
    return tracks;
}

}  // namespace hostapp
