// Layer pixels as decoded from a file: straight colour, full size, in one render depth.
#pragma once
#include <string>
#include "app/project/LayerBuffer.h"

namespace hostapp {

// The decoded image is the buffer the host hands over at full resolution: converted once into the
// host's units of its depth (8-bit 0..255, 16-bit 0..32768, float as stored), rows padded.
struct SourceImage {
    PF_PixelFormat format = PF_PixelFormat_ARGB32;
    LayerBuffer pixels;
};

struct ImageSize {
    int width = 0;
    int height = 0;
};

// The largest width and height of an image, a layer or a composition.
constexpr int MAX_IMAGE_SIDE = 30000;

// Throws ProjectError naming the path unless it is a regular file (or a link to one): a
// folder, a device or a pipe would never end as an image.
void RequireRegularFile(const std::string& path);

// The size of subimage n of a file, read from its header; refuses what ReadSourceImage refuses
// before decoding, but for the memory. Throws ProjectError naming the path.
ImageSize ReadImageSize(const std::string& path, int subimage = 0);

// Reads any image OpenImageIO reads (subimage n of a file holding several: a movie's frame n)
// into the depth of format. Grey becomes red = green = blue, a missing alpha is opaque, and
// premultiplied files are unpremultiplied in the file's units; integer targets are then rounded,
// so a 16-bit file's v becomes round(v x 32768 / 65535). NaN and infinite values become 0, with
// a warning. Refuses, before decoding, images larger than MAX_IMAGE_SIDE or the memory
// available. Throws ProjectError naming the path.
SourceImage ReadSourceImage(const std::string& path, PF_PixelFormat format, int subimage = 0);

}  // namespace hostapp
