// Layer pixels as read from a file or made for a solid: straight colour, full size.
#pragma once
#include <string>
#include <vector>

namespace hostapp {

struct SourceImage {
    int width = 0;
    int height = 0;
    float white = 1.0f;         // a full channel: 255 or 65535 for integer files, 1 for float
    std::vector<float> pixels;  // alpha, red, green, blue per pixel, rows from the top, in file units
};

// Reads any image OpenImageIO reads (subimage n of a file holding several: a movie's frame n).
// Grey becomes red = green = blue, a missing alpha is opaque, and premultiplied files are
// unpremultiplied. Throws ProjectError naming the path.
SourceImage ReadSourceImage(const std::string& path, int subimage = 0);

// A width x height image of one colour, channels 0 to 1 in the order red, green, blue, alpha.
SourceImage SolidImage(int width, int height, const float rgba[4]);

}  // namespace hostapp
