// Where a render will write, checked before the first frame is rendered.
#pragma once
#include <string>
#include <vector>
#include "app/project/Project.h"

namespace hostapp {

// The files a project reads: the project itself and every layer's files.
std::vector<std::string> ProjectInputFiles(const Project& project);

// Throws std::runtime_error naming the path when a file could not be written there: it is one
// of inputs (it would be overwritten), an existing file that is read-only or not a regular
// file, or its nearest existing folder is not a folder we may write in.
void CheckOutputPlace(const std::string& path, const std::vector<std::string>& inputs);

}  // namespace hostapp
