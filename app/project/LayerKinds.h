// The kinds of layer a project can hold. Each kind recognises its entries and loads them;
// new kinds (cameras, movies) are added with RegisterLayerKind before a project is loaded.
#pragma once
#include <string>
#include <vector>
#include <nlohmann/json.hpp>
#include "app/project/JsonRead.h"
#include "app/project/Project.h"

namespace hostapp {

struct LayerContext {
    JsonPlace place;          // the entry's own place, "layers[2]"
    std::string folder;       // relative image paths start here: the project file's folder
    Composition composition;
};

struct LayerKind {
    std::string name;
    bool (*matches)(const nlohmann::json& entry);
    // Fills everything but the name; throws ProjectError through context.place.
    ProjectLayer (*load)(const nlohmann::json& entry, const LayerContext& context);
};

// Kinds are tried from the last registered to the first, so a later kind can claim some
// entries of an earlier one (movie files among "source" entries).
void RegisterLayerKind(const LayerKind& kind);
const std::vector<LayerKind>& LayerKinds();

// A layer's file path: relative paths start at folder.
std::string ResolvePath(const std::string& folder, const std::string& source);

// A transparent solid of the composition's size, the effect's layer when the project names none.
ProjectLayer TransparentSolid(const Composition& composition);

}  // namespace hostapp
