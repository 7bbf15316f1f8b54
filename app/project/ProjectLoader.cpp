/*
 * Reads a project file from the outermost object inwards and throws ProjectError, naming the file
 * and key, at the first thing it cannot accept. LoadProject parses the text, checks the
 * composition, then loads the layers in listed order through the registered layer kinds. The
 * effect comes last because its layer is given by name and must be found among those already
 * loaded. Its parameters stay JSON here, since resolving their names takes the effect's own
 * definitions, which BindParams receives.
 */
#include <algorithm>
#include <filesystem>
#include <fstream>
#include "app/project/JsonText.h"
#include "app/project/LayerKinds.h"
#include "app/project/Project.h"
#include "app/project/ProjectError.h"
#include "app/project/TimeBase.h"

namespace hostapp {

namespace {

nlohmann::json ParseFile(const std::string& path)
{
    std::error_code ec;
    // The overloads taking an error code do not throw on a file system error, so a path that
    // cannot be examined also ends in a ProjectError. A missing path is not a regular file either;
    // exists then tells a folder from nothing at all.
    if (!std::filesystem::is_regular_file(path, ec))
        throw ProjectError(path, "", std::filesystem::exists(path, ec) ? "not a project file (not a regular file)"
                                                                       : "no such project file");
    std::ifstream in(path, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A file that could not be opened has its fail bit set without the end-of-file bit, and is
    // caught here instead of being parsed as empty text.
    if (!in && !in.eof()) throw ProjectError(path, "", "cannot read the project file");
    return ParseJsonText(text, path);
}

Composition ReadComposition(const nlohmann::json& value, const JsonPlace& place)
{
    RequireObject(value, place);
    RejectUnknownKeys(value, place, {"width", "height", "frameRate", "duration"});
    Composition c;
    // Both are looked for before either is read, since the const operator[] may not be used on a
    // missing key.
    for (const char* key : {"width", "height"})
        if (!value.contains(key)) place.Member(key).Fail("missing; expected the composition's size in pixels");
    c.width = RequireWhole(value["width"], place.Member("width"), 1, MAX_IMAGE_SIDE);
    c.height = RequireWhole(value["height"], place.Member("height"), 1, MAX_IMAGE_SIDE);
    // Settled before the duration, because the longest duration depends on the rate's time base.
    if (value.contains("frameRate")) c.frameRate = RequireNumberIn(value["frameRate"], place.Member("frameRate"), 0.001, 1000.0);
    // The host counts time in 32-bit units of the frame rate's time base.
    const TimeBase base = TimeBaseFor(c.frameRate);
    const double longest = std::min(86400.0, LongestSeconds(base));
    if (value.contains("duration")) {
        const JsonPlace at = place.Member("duration");
        c.duration = RequireNumberIn(value["duration"], at, 0.001, 86400.0);
        // A second, tighter limit with its own message: if the time base ended at 70000 s, a
        // duration of 80000 would pass the range check above and be refused here.
        if (c.duration > longest)
            at.Fail("expected at most " + FormatNumber(longest) + " seconds at " + FormatNumber(c.frameRate) +
                    " fps: the host's times count " + std::to_string(base.timeScale) +
                    " units a second in 32 bits, which end there");
    }
    return c;
}

ProjectLayer ReadLayer(const nlohmann::json& entry, const LayerContext& context)
{
    RequireObject(entry, context.place);
    if (!entry.contains("name")) context.place.Member("name").Fail("missing; every layer needs a name");
    const std::string name = RequireString(entry["name"], context.place.Member("name"));
    if (name.empty()) context.place.Member("name").Fail("expected a non-empty name");
    const std::vector<LayerKind>& kinds = LayerKinds();
    // Runs from the last registered kind to the first, so where two kinds match an entry the later
    // one takes it.
    for (auto kind = kinds.rbegin(); kind != kinds.rend(); ++kind) {
        if (!kind->matches(entry)) continue;
        ProjectLayer layer = kind->load(entry, context);
        layer.name = name;
        layer.entry = entry;
        return layer;
    }
    std::string names;
    for (const LayerKind& kind : kinds) names += (names.empty() ? "" : ", ") + kind.name;
    context.place.Fail("cannot tell the kind of layer; expected one of: " + names);
}

}  // namespace

int FindLayer(const Project& project, const std::string& name)
{
    // The first match wins, so among nulls of one name the topmost is returned. An empty name
    // finds nothing, even where a layer has no name.
    for (size_t i = 0; i < project.layers.size(); ++i)
        if (!name.empty() && project.layers[i].name == name) return (int)i;
    return -1;
}

Project LoadProject(const std::string& path)
{
    const nlohmann::json root = ParseFile(path);
    const JsonPlace top{path, ""};
    RequireObject(root, top);
    RejectUnknownKeys(root, top, {"composition", "layers", "effect"});
    if (!root.contains("composition")) top.Member("composition").Fail("missing; expected the composition's size");

    Project project;
    project.file = path;
    project.document = root;
    // Must come before the layers, as each layer's context carries the composition.
    project.composition = ReadComposition(root["composition"], top.Member("composition"));

    const std::string folder = std::filesystem::path(path).parent_path().string();
    if (root.contains("layers")) {
        const JsonPlace place = top.Member("layers");
        const nlohmann::json& layers = RequireArray(root["layers"], place);
        for (size_t i = 0; i < layers.size(); ++i) {
            ProjectLayer layer = ReadLayer(layers[i], LayerContext{place.Element(i), folder, project.composition});
            // Nulls may share a name (each press of a host's null button makes another); a name
            // then means the topmost.
            const int earlier = FindLayer(project, layer.name);
            // The new layer is not in the list yet, so it cannot find itself. Comparing with the
            // first namesake is enough because earlier layers passed the same test: after two
            // nulls named A, a solid named A is refused.
            if (earlier >= 0 && !(layer.kind == "null" && project.layers[(size_t)earlier].kind == "null"))
                place.Element(i).Member("name").Fail("a layer named \"" + layer.name +
                                                     "\" comes earlier; names must differ (only null layers may share one)");
            project.layers.push_back(std::move(layer));
        }
    }

    // A project without an effect entry is read as if it had an empty one: the default solid and
    // no parameter settings.
    nlohmann::json effect = nlohmann::json::object();
    if (root.contains("effect")) effect = RequireObject(root["effect"], top.Member("effect"));
    const JsonPlace place = top.Member("effect");
    RejectUnknownKeys(effect, place, {"layer", "params"});
    if (effect.contains("layer")) {
        const std::string name = RequireString(effect["layer"], place.Member("layer"));
        project.effectLayer = FindLayer(project, name);
        if (project.effectLayer < 0) place.Member("layer").Fail("no layer is named \"" + name + "\"");
        if (!HasPixels(project.layers[(size_t)project.effectLayer]))
            place.Member("layer").Fail("\"" + name + "\" has no pixels; expected an image, sequence or solid layer");
    } else {
        // Appended at the end, so the indices of the listed layers do not change; with two layers
        // listed, effectLayer becomes 2.
        project.layers.push_back(TransparentSolid(project.composition));
        project.effectLayer = (int)project.layers.size() - 1;
    }
    project.params = nlohmann::json::object();
    if (effect.contains("params")) project.params = RequireObject(effect["params"], place.Member("params"));
    return project;
}

}  // namespace hostapp
