// Errors in a project or its images: the file, the key and what was expected.
#pragma once
#include <stdexcept>
#include <string>

namespace hostapp {

struct ProjectError : std::runtime_error {
    ProjectError(const std::string& file, const std::string& key, const std::string& what)
        : std::runtime_error(key.empty() ? file + ": " + what : file + ": " + key + ": " + what)
    {
    }
};

}  // namespace hostapp
