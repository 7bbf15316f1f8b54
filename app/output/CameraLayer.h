// Camera layers of a project: {"name": "Camera", "camera": {"position": [x, y, z],
// "pointOfInterest": [x, y, z], "zoom": px, "depthOfField": bool, "focusDistance": px,
// "aperture": px}}, each field a value or {"keys": [[seconds, value(, easing)], ...]}.
#pragma once
#include <vector>
#include <nlohmann/json.hpp>
#include "app/output/CameraPose.h"
#include "app/project/Animated.h"
#include "app/project/JsonRead.h"
#include "app/project/Project.h"

namespace hostapp {

struct CameraLayer {
    Animated<Vec3d> position, pointOfInterest;
    Animated<double> zoom, focusDistance, aperture;
    Animated<bool> depthOfField;
};

struct CameraState {
    Vec3d position, pointOfInterest;
    double zoom;
    bool depthOfField;
    double focusDistance, aperture;
};

// Reads the "camera" object of a layer entry. Missing fields take the default camera of the
// composition: zoom DefaultCameraZoom, point of interest (W/2, H/2, 0), position
// (W/2, H/2, -zoom), depth of field off, focus distance the zoom, aperture 25.
CameraLayer ReadCameraLayer(const nlohmann::json& camera, const JsonPlace& place, const Composition& composition);
CameraState CameraAt(const CameraLayer& camera, double seconds);

// Lets projects hold camera layers; call before loading one (calling again does nothing).
void RegisterCameraLayerKind();
// The index of the topmost (first listed) camera layer, or -1.
int TopmostCameraLayer(const Project& project);

}  // namespace hostapp
