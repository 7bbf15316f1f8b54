// Movie files as layers: frame n of the layer is subimage n of the file, read through
// OpenImageIO (movies through its FFmpeg reader; animated GIFs the same way).
#pragma once
#include <string>

namespace hostapp {

// Movie file name endings, lower case, with the dot.
bool IsMovieFileName(const std::string& source);

// Adds the "movie" kind of layer to those a project can hold; call before loading a project.
void RegisterMovieLayerKind();

}  // namespace hostapp
