// What one preview server shares among its browser tabs: the started plug-in, the project bound
// to it, whether the project changed since it was loaded or saved, and a version that every change
// moves on, so each tab sees when another changed something. Callers serialise access.
#pragma once
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>
#include <nlohmann/json.hpp>
#include "app/hosting/Host.h"
#include "app/panel/ControlPanel.h"
#include "app/project/ProjectSession.h"

namespace hostapp {

// A request the session refuses, with the HTTP status that says why (400 bad input, 404 unknown
// name, 422 a value the project cannot hold).
struct PreviewError : std::runtime_error {
    PreviewError(int status_, const std::string& what) : std::runtime_error(what), status(status_) {}
    int status;
};

struct PreviewSession {
    // Loads the project, starts the plug-in and binds them; throws ProjectError or HostError.
    PreviewSession(const std::string& projectPath, const std::string& pluginPath);
    ~PreviewSession();  // closes quietly where ClosePreview was not called
    PreviewSession(const PreviewSession&) = delete;
    PreviewSession& operator=(const PreviewSession&) = delete;

    Host host;
    std::unique_ptr<ProjectSession> session;
    nlohmann::ordered_json paramTable;  // the definitions the plug-in gave, as `morvix info` lists them
    // Each viewer's (tab's) view of the effect's own controls, with the drag its last click started.
    std::map<std::string, std::unique_ptr<ControlPanel>> panels;
    long version = 1;
    bool dirty = false;
};

// Releases the project's records and sends global set-down; throws HostError for what the effect
// left borrowed.
void ClosePreview(PreviewSession& preview);

// The panel's definitions: the parameter table, each row with the name the project gives it.
nlohmann::json PreviewParams(PreviewSession& preview);

// The composition, the layers' names, and every parameter's value at the frame as a project
// writes it, with whether it is animated, has a key at the frame or runs an expression.
nlohmann::json PreviewState(PreviewSession& preview, A_long frame);

struct PreviewFrame {
    std::vector<unsigned char> png;
    double milliseconds = 0.0;  // the render command alone
    int width = 0;
    int height = 0;
};

// The frame rendered through the effect's entry point at 8 bits and 1/downsample of the size.
PreviewFrame RenderPreview(PreviewSession& preview, A_long frame, int downsample);

// {"param": name, "value": v, "frame": n}: the value at the frame's time. Throws PreviewError.
std::string EditPreviewParam(PreviewSession& preview, const nlohmann::json& request);

// {"button": name}: presses the button through the entry point; returns the edits it made.
std::vector<std::string> PressPreviewButton(PreviewSession& preview, const nlohmann::json& request);

// The control area of the curve or gradient parameter named name at the frame, drawn by the
// effect, as a PNG. Throws PreviewError.
std::vector<unsigned char> DrawPreviewControl(PreviewSession& preview, const std::string& viewer, const nlohmann::json& name,
                                              A_long frame);

// {"param": name, "frame": n, "viewer": id, "type": "click" | "drag" | "release" | "cursor", "x": h,
// "y": v (from the area's top-left), "clicks": n, "ctrl": bool, "color": [r, g, b]}: one mouse event
// through the effect's event handler; "color" answers a colour picker the event opens. Returns
// whether the value changed, the cursor the effect asked for and the picker it opened.
nlohmann::json SendPreviewControlEvent(PreviewSession& preview, const nlohmann::json& request);

// Writes the project over its file, whole or not at all.
void SavePreview(PreviewSession& preview);

// The frame a request names: a whole number within the composition. Throws PreviewError.
A_long RequireFrame(const PreviewSession& preview, const nlohmann::json& value);

}  // namespace hostapp
