// Files written whole or not at all.
#pragma once
#include <functional>
#include <string>

namespace hostapp {

// Creates path's folder, has write fill a new temporary file beside path, and renames it over
// path; on any failure the temporary file is removed and the error passed on (a failed rename as
// std::runtime_error "cannot write 'path': ..."). So a reader never sees a partial file.
void WriteFileAtomically(const std::string& path, const std::function<void(const std::string& temporary)>& write);

}  // namespace hostapp
