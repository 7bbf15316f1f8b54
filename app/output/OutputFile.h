// Rendered frames to image files: the format follows the extension, the depth is checked
// against what the format holds, and every file is written whole or not at all.
#pragma once
#include <string>
#include <vector>
#include <OpenImageIO/imageio.h>
#include "AE_Effect.h"

namespace hostapp {

struct OutputFormat {
    const char* name;         // "PNG", "TIFF", "EXR", "JPEG"
    bool holds8, holds16, holds32;
    bool premultiplied;       // colour is stored multiplied by alpha
    bool alpha;               // holds alpha; frames for a format without it are laid over a background
};

// A path's extension in lower case, with its dot: ".png".
std::string LowerExtension(const std::string& path);
// The format of a path by its extension; throws std::runtime_error for an extension we
// cannot write, naming it and the ones we can.
const OutputFormat& OutputFormatOf(const std::string& path);
// Throws std::runtime_error naming the file, its format and the depth when the format
// cannot hold 8, 16 or 32-bit pixels as asked.
void CheckOutputDepth(const std::string& path, int depth);
// The world (alpha, red, green, blue at 8 bits) as RGBA.
std::vector<uint8_t> WorldToRgba8(const PF_LayerDef& world);
// The world at depth 16 or 32 as 16-bit RGBA: 16-bit host values v (0..32768) become
// round(v x 65535 / 32768), floats are limited to 0..1.
std::vector<uint16_t> WorldToRgba16(const PF_LayerDef& world, int depth);
// Writes the world (alpha, red, green, blue at the given depth) as RGBA. 16-bit host values
// v (0..32768) become round(v x 65535 / 32768); EXR gets its colour multiplied by alpha.
void WriteOutputFile(const std::string& path, const PF_LayerDef& world, int depth);
// Straight RGBA pixels, 8 bits a channel, rows top to bottom, as the bytes of a PNG file.
std::vector<unsigned char> EncodePng(const std::vector<uint8_t>& rgba, int width, int height);
// The 8-bit world as the bytes of a PNG file, the same pixels WriteOutputFile writes at depth 8.
std::vector<unsigned char> EncodePng8(const PF_LayerDef& world);
// Writes pixels laid out as the image description gives them to a temporary name in the same folder and
// renames it over path, so a failed write leaves no partial file behind. Creates the folder.
void WriteImageAtomically(const std::string& path, const OIIO::ImageSpec& spec, const void* pixels);

}  // namespace hostapp
