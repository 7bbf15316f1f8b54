// A project as read from its file: the composition, its layers and the effect's settings.
#pragma once
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>
#include <nlohmann/json.hpp>
#include "A.h"
#include "app/project/LayerTransform.h"
#include "app/project/SourceImage.h"

namespace hostapp {

struct Composition {
    int width = 0;
    int height = 0;
    double frameRate = 30.0;
    double duration = 10.0;  // seconds
};

// The layer's decoded pixels at a time given in units of timeScale, in the depth of format; null
// where the layer has no frame (a sequence before its first or after its last file), which
// shows as transparent.
typedef std::function<std::shared_ptr<const SourceImage>(A_long whatTime, A_u_long timeScale, PF_PixelFormat format)>
    LayerFrames;

// A solid's colour: red, green, blue, alpha, 0 to 1.
typedef std::array<float, 4> SolidColour;

struct ProjectLayer {
    std::string name;
    std::string kind;      // "still", "sequence", "solid", or a kind registered later
    int width = 0;         // full-size pixels; 0 x 0 for a layer without pixels (a camera)
    int height = 0;
    nlohmann::json entry;  // the layer's own entry, for kinds that read more of it later
    LayerFrames frames;    // empty for a solid and for a layer without pixels
    std::optional<SolidColour> solid;  // a solid's pixels are made at checkout, in the render's depth
    A_Time sourceDuration{0, 1};  // a sequence's or movie's own length; 0 lasts as long as the composition
    std::shared_ptr<const LayerTransform> transform;  // null layers' only; expressions read it
    std::vector<std::string> files;  // the files the layer reads, so that no output overwrites one
};

struct Project {
    std::string file;  // the project file, named in every message
    nlohmann::json document;  // the file as read; layers and params are kept in the fields below
    Composition composition;
    std::vector<ProjectLayer> layers;
    int effectLayer = -1;     // the layer the effect is applied to (an unnamed transparent solid by default)
    nlohmann::json params;    // effect.params as written: names to values
};

// Whether the layer shows pixels: an image, sequence, movie or solid (not a camera or a null).
inline bool HasPixels(const ProjectLayer& layer) { return layer.frames || layer.solid; }

// Reads and checks the project file; images are found relative to it. Throws ProjectError.
Project LoadProject(const std::string& path);

// The index of the topmost (first listed) layer named name, or -1.
int FindLayer(const Project& project, const std::string& name);

}  // namespace hostapp
