// A loaded project written back as a file: what LoadProject of that file gives is the project.
#pragma once
#include <string>
#include <nlohmann/json.hpp>
#include "app/project/Project.h"

namespace hostapp {

// The file's document as read, with its layers (as the project now lists them, without the
// transparent solid the loader adds where the file names no effect layer) and effect.params
// as the project now sets them. Relative image paths are rewritten to start at toFolder.
nlohmann::json ProjectDocument(const Project& project, const std::string& toFolder);

// Writes ProjectDocument, indented, to path, whole or not at all. Throws std::runtime_error.
void SaveProject(const Project& project, const std::string& path);

}  // namespace hostapp
