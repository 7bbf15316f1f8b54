// Rendered frames to image files, whole or not at all.
#include "app/output/OutputFile.h"
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <vector>
#include <OpenImageIO/filesystem.h>
#include "app/AtomicFile.h"

namespace hostapp {

namespace {

// The flags after the name say, in order, whether the format holds 8, 16 and 32 bits, stores
// premultiplied colour, and holds alpha. These objects live as long as the program, so the
// references OutputFormatOf returns stay valid.
const OutputFormat FORMAT_PNG{"PNG", true, true, false, false, true};
const OutputFormat FORMAT_TIFF{"TIFF", true, true, true, false, true};
const OutputFormat FORMAT_EXR{"EXR", false, false, true, true, true};
// The one format without alpha holds 8 bits only, which is why WriteOutputFile drops alpha in its
// 8-bit branch and nowhere else.
const OutputFormat FORMAT_JPEG{"JPEG", true, false, false, false, false};

// A depth other than 8, 16 or 32 is held by no format, so CheckOutputDepth also rejects values
// such as 10 or 0.
bool Holds(const OutputFormat& format, int depth)
{
    return depth == 8 ? format.holds8 : depth == 16 ? format.holds16 : depth == 32 && format.holds32;
}

// Builds the list for the message from Holds itself, so it cannot disagree with the check: "8 or
// 16" for PNG, "8 or 16 or 32" for TIFF.
std::string DepthsHeld(const OutputFormat& format)
{
    std::string held;
    for (int depth : {8, 16, 32})
        if (Holds(format, depth)) held += (held.empty() ? "" : " or ") + std::to_string(depth);
    return held;
}

// Reorders each host pixel (alpha, red, green, blue) into RGBA with a per-pixel conversion.
template <typename In, typename Out, typename Convert>
std::vector<Out> WorldToRgba(const PF_LayerDef& world, Convert convert)
{
    // The result is packed, without row padding. The casts come before the products so that a
    // large frame is not multiplied in a narrower type.
    std::vector<Out> rgba((size_t)world.width * (size_t)world.height * 4);
    for (A_long y = 0; y < world.height; ++y) {
        // Rows are found through rowbytes, not width, because host rows may end in padding. In is
        // the type of one channel, so it has to match the world's real depth; nothing here can
        // check that.
        const In* row = reinterpret_cast<const In*>(static_cast<const char*>(world.data) + (intptr_t)y * world.rowbytes);
        Out* out = rgba.data() + (size_t)y * (size_t)world.width * 4;
        for (A_long x = 0; x < world.width; ++x) convert(row + 4 * x, out + 4 * x);
    }
    return rgba;
}

// 0..32768 to 0..65535, rounded half up; larger values (never written by the effect) clamp.
uint16_t Scale16(uint16_t v)
{
    uint32_t clamped = v < PF_MAX_CHAN16 ? v : PF_MAX_CHAN16;
    // Adding half the divisor rounds: 16384 gives 32768 and 32768 gives 65535. The largest
    // product, 32768 x 65535 plus 16384, still fits 32 unsigned bits, which the clamp above
    // guarantees.
    return (uint16_t)((clamped * 65535u + 16384u) / 32768u);
}

// Opens, writes and closes in one go, and the first step to fail ends the chain. file is where the
// bytes go, path is only the name used in the message, so a user never sees a temporary name.
// pixels must be packed and of the type in spec.format.
void WriteWith(OIIO::ImageOutput& out, const std::string& file, const OIIO::ImageSpec& spec, const void* pixels,
               const std::string& path)
{
    // close counts as part of the write, since a writer may put out its last data only then.
    if (!out.open(file, spec) || !out.write_image(spec.format, pixels) || !out.close())
        throw std::runtime_error("cannot write '" + path + "': " + out.geterror());
}

// The red, green and blue of RGBA pixels, for formats without alpha.
std::vector<uint8_t> DropAlpha(const std::vector<uint8_t>& rgba)
{
    // Four bytes become three, so a pixel starting at byte 8 of the input starts at byte 6 of the
    // output.
    std::vector<uint8_t> rgb(rgba.size() / 4 * 3);
    for (size_t i = 0, o = 0; i < rgba.size(); i += 4, o += 3) rgb[o] = rgba[i], rgb[o + 1] = rgba[i + 1], rgb[o + 2] = rgba[i + 2];
    return rgb;
}

}  // namespace

// Alpha moves from the first place to the last and values are unchanged. The world must really be
// 8 bits deep.
std::vector<uint8_t> WorldToRgba8(const PF_LayerDef& world)
{
    return WorldToRgba<uint8_t, uint8_t>(world, [](const uint8_t* p, uint8_t* o) {
        o[0] = p[1], o[1] = p[2], o[2] = p[3], o[3] = p[0];
    });
}

// depth selects how the world's memory is read, so it must be the depth the world was made with.
std::vector<uint16_t> WorldToRgba16(const PF_LayerDef& world, int depth)
{
    if (depth == 16)
        return WorldToRgba<uint16_t, uint16_t>(world, [](const uint16_t* p, uint16_t* o) {
            o[0] = Scale16(p[1]), o[1] = Scale16(p[2]), o[2] = Scale16(p[3]), o[3] = Scale16(p[0]);
        });
    if (depth == 32)
        return WorldToRgba<float, uint16_t>(world, [](const float* p, uint16_t* o) {
            // Limiting comes before scaling, because a value above 1 would not fit the 16-bit
            // result: 1.5 becomes 65535, -0.2 becomes 0, and 0.5 becomes 32767.5, rounded to
            // 32768.
            auto scale = [](float v) { return (uint16_t)std::lround(std::clamp(v, 0.0f, 1.0f) * 65535.0f); };
            o[0] = scale(p[1]), o[1] = scale(p[2]), o[2] = scale(p[3]), o[3] = scale(p[0]);
        });
    // An 8-bit world belongs in WorldToRgba8; arriving here with one is a programming error, hence
    // logic_error and not the runtime_error used for bad paths.
    throw std::logic_error("16-bit RGBA from a world of depth " + std::to_string(depth));
}

std::string LowerExtension(const std::string& path)
{
    // Only the part from the last dot counts: "shot.v2.PNG" gives ".png". A name without a dot, or
    // one that is just ".png", gives an empty string, which OutputFormatOf rejects.
    std::string ext = std::filesystem::path(path).extension().string();
    // tolower is undefined for negative values, which a plain char can have for non-ASCII bytes,
    // hence the cast.
    for (char& c : ext) c = (char)std::tolower((unsigned char)c);
    return ext;
}

const OutputFormat& OutputFormatOf(const std::string& path)
{
    std::string ext = LowerExtension(path);
    if (ext == ".png") return FORMAT_PNG;
    if (ext == ".tif" || ext == ".tiff") return FORMAT_TIFF;
    if (ext == ".exr") return FORMAT_EXR;
    if (ext == ".jpg" || ext == ".jpeg") return FORMAT_JPEG;
    throw std::runtime_error("cannot write '" + path + "': unknown image format '" + ext +
                             "' (expected .png, .tif, .tiff, .exr, .jpg or .jpeg, or a movie: .mov, .mp4, .webm or .gif)");
}

void CheckOutputDepth(const std::string& path, int depth)
{
    const OutputFormat& format = OutputFormatOf(path);
    if (!Holds(format, depth))
        throw std::runtime_error("cannot write '" + path + "': " + format.name + " cannot hold " +
                                 std::to_string(depth) + "-bit pixels (it holds " + DepthsHeld(format) +
                                 "-bit); choose another --depth or file extension");
}

void WriteOutputFile(const std::string& path, const PF_LayerDef& world, int depth)
{
    // Checked first so that an unsuitable depth or extension throws before any pixels are
    // converted or a file is opened. It also leaves 32 as the only depth that can reach the last
    // branch below.
    CheckOutputDepth(path, depth);
    const OutputFormat& format = OutputFormatOf(path);
    // Alpha is cut off here without any blending, so a half transparent red pixel would come out
    // fully red. A background must already have been laid under the frame.
    if (depth == 8 && !format.alpha) {
        OIIO::ImageSpec spec(world.width, world.height, 3, OIIO::TypeDesc::UINT8);
        // The temporary vector lives until the end of the whole statement, so its data pointer is
        // valid throughout the call.
        WriteImageAtomically(path, spec, DropAlpha(WorldToRgba8(world)).data());
    } else if (depth == 8) {
        OIIO::ImageSpec spec(world.width, world.height, 4, OIIO::TypeDesc::UINT8);
        WriteImageAtomically(path, spec, WorldToRgba8(world).data());
    } else if (depth == 16) {
        OIIO::ImageSpec spec(world.width, world.height, 4, OIIO::TypeDesc::UINT16);
        WriteImageAtomically(path, spec, WorldToRgba16(world, depth).data());
    } else {
        OIIO::ImageSpec spec(world.width, world.height, 4, OIIO::TypeDesc::FLOAT);
        bool premultiply = format.premultiplied;
        auto rgba = WorldToRgba<float, float>(world, [premultiply](const float* p, float* o) {
            // With alpha 0.5 and red 0.8, EXR stores red 0.4 while TIFF keeps 0.8. Float values
            // are not limited, so colours above 1 survive.
            float k = premultiply ? p[0] : 1.0f;
            o[0] = p[1] * k, o[1] = p[2] * k, o[2] = p[3] * k, o[3] = p[0];
        });
        WriteImageAtomically(path, spec, rgba.data());
    }
}

void WriteImageAtomically(const std::string& path, const OIIO::ImageSpec& spec, const void* pixels)
{
    const OutputFormat& format = OutputFormatOf(path);
    const std::string target = std::filesystem::absolute(path).string();

    OIIO::ImageSpec fileSpec = spec;
    // Colour is straight unless the format stores it premultiplied; without this attribute
    // the writers would divide straight colour by alpha a second time.
    if (!format.premultiplied) fileSpec.attribute("oiio:UnassociatedAlpha", 1);
    // The writer is chosen by the final name's extension. WriteWith then opens the temporary name
    // with this same writer, so the temporary name plays no part in choosing the format.
    std::unique_ptr<OIIO::ImageOutput> out = OIIO::ImageOutput::create(target);
    if (!out) throw std::runtime_error("cannot write '" + path + "': " + OIIO::geterror());
    WriteFileAtomically(path, [&](const std::string& temporary) { WriteWith(*out, temporary, fileSpec, pixels, path); });
}

// rgba must hold width x height x 4 bytes; the size is not checked against the vector.
std::vector<unsigned char> EncodePng(const std::vector<uint8_t>& rgba, int width, int height)
{
    OIIO::ImageSpec spec(width, height, 4, OIIO::TypeDesc::UINT8);
    spec.attribute("oiio:UnassociatedAlpha", 1);
    std::vector<unsigned char> png;
    // The writer sends its bytes through this object into png. The declaration order matters: out
    // is destroyed before memory, so the writer never outlives what it writes to.
    OIIO::Filesystem::IOVecOutput memory(png);
    std::unique_ptr<OIIO::ImageOutput> out = OIIO::ImageOutput::create("png");
    if (!out || !out->set_ioproxy(&memory)) throw std::runtime_error("cannot encode a PNG: " + OIIO::geterror());
    // The name is only a label for open and for messages; the bytes go to memory and not to a file
    // of that name.
    WriteWith(*out, "picture.png", spec, rgba.data(), "picture.png");
    return png;
}

std::vector<unsigned char> EncodePng8(const PF_LayerDef& world)
{
    return EncodePng(WorldToRgba8(world), world.width, world.height);
}

}  // namespace hostapp
