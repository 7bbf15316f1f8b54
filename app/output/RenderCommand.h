// The `morvix render` subcommand: a project's frames to image files.
#pragma once
#include "app/CommandLineParser.h"
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace hostapp {

struct RenderCommandOptions {
    std::string project;
    std::string pluginPath;
    std::optional<int> frame;    // --frame N
    std::string frames;          // --frames LIST: "0-99", "0-99x10", "1,5,9-12"
    std::string output;          // -o PATTERN or movie; empty: the project's name and frame number beside it
    int depth = 8;
    std::string downsample = "1";
    std::vector<std::string> sets;
    std::string app = "aftereffects";
    std::string gpu = "auto";    // on: software Vulkan devices too; off: no graphics card
    bool debugOutput = false;    // the platform's debug channel on stderr
    int threads = 0;             // 0: OpenMP's default
    int jobs = 0;                // frames at once; 0: chosen from the frame size and the threads
    bool quiet = false;
    std::string contactSheet;
    std::string background;      // --background R,G,B; empty: none (black for formats without alpha)
    int motionBlur = 1;          // sub-frames averaged per frame
    int shutterAngle = 180;
    int shutterPhase = -90;
    int crf = -1;                // the movie codec's quality; -1: its default
    std::string encoder = "ffmpeg";
};

void AddRenderCommand(CLI::App& app);
// Renders as the options say; messages to out, errors (and progress on a terminal) to err.
// Returns the exit status.
int RunRender(const RenderCommandOptions& options, std::ostream& out, std::ostream& err);
// The output pattern used without -o: "<folder>/<name>_####.png" beside the project file.
std::string DefaultOutputPattern(const std::string& projectPath);

}  // namespace hostapp
