// Helpers the host tests share: scratch files and plug-in copies with a changed property list.
#pragma once
#include <filesystem>
#include <string>
#include <vector>
#include "host/Identity.h"

// What the effect answers to the about command: its name, version and description.
constexpr const char* MORVIX_ABOUT_TEXT = MORVIX_NAME " v1.2\r" MORVIX_DESCRIPTION;

// A fresh folder under the system's temporary folder, removed with the object.
struct ScratchFolder {
    ScratchFolder();
    ~ScratchFolder();
    std::filesystem::path path;
};

void WriteFile(const std::filesystem::path& path, const std::vector<unsigned char>& bytes);
// The built plug-in's property-list bytes.
std::vector<unsigned char> PluginPiplBytes();
// A copy of the built plug-in whose .pipl section holds bytes instead (no section when empty).
std::string PluginWithPipl(const ScratchFolder& folder, const std::vector<unsigned char>& bytes);
