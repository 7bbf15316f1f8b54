#include "app/project/SourceImage.h"
#include <OpenImageIO/imageio.h>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include "app/MemoryCheck.h"
#include "app/Warnings.h"
#include "app/project/ProjectError.h"
#include "params/ParallelFor.h"
#include "params/Workers.h"
#include "raster/PixelTraits.h"

namespace hostapp {

namespace {

// Rows decoded and converted at a time: the file's own values are held for these rows only.
constexpr int DECODE_ROWS = 64;

// Integer files keep their integer values, so the depth conversion rounds from the exact
// stored number; every other type is read as float.
OIIO::TypeDesc ReadType(const OIIO::ImageSpec& spec)
{
    if (spec.format == OIIO::TypeDesc::UINT8 || spec.format == OIIO::TypeDesc::UINT16) return spec.format;
    return OIIO::TypeDesc::FLOAT;
}

float WhiteOf(OIIO::TypeDesc type)
{
    if (type == OIIO::TypeDesc::UINT8) return 255.0f;
    if (type == OIIO::TypeDesc::UINT16) return 65535.0f;
    return 1.0f;
}

std::unique_ptr<OIIO::ImageInput> OpenImage(const std::string& path, int subimage)
{
    OIIO::ImageSpec config;
    config.attribute("oiio:UnassociatedAlpha", 1);  // ask for straight colour where the file stores it
    RequireRegularFile(path);
    auto in = OIIO::ImageInput::open(path, &config);
    if (!in) throw ProjectError(path, "", "cannot read the image: " + OIIO::geterror());
    if (subimage != 0 && !in->seek_subimage(subimage, 0))
        throw ProjectError(path, "", "the file has no frame " + std::to_string(subimage));
    const OIIO::ImageSpec& spec = in->spec();
    const std::string size = std::to_string(spec.width) + " x " + std::to_string(spec.height);
    if (spec.width < 1 || spec.height < 1 || spec.nchannels < 1) throw ProjectError(path, "", "the image has no pixels");
    if (spec.width > MAX_IMAGE_SIDE || spec.height > MAX_IMAGE_SIDE)
        throw ProjectError(path, "", "the image is " + size + " pixels; at most " + std::to_string(MAX_IMAGE_SIDE) +
                                         " x " + std::to_string(MAX_IMAGE_SIDE) + " are read");
    return in;
}

// Rows decoded at a time: a tiled file's in whole rows of tiles.
int DecodeRows(const OIIO::ImageSpec& spec)
{
    if (spec.tile_width <= 0 || spec.tile_height <= 0) return DECODE_ROWS;
    return spec.tile_height * std::max(1, DECODE_ROWS / spec.tile_height);
}

// The decoded pixels, and the file's values of the rows being decoded.
void CheckDecodeMemory(const std::string& path, const OIIO::ImageSpec& spec, PF_PixelFormat format)
{
    const uint64_t pixels = (uint64_t)spec.width * (uint64_t)spec.height;
    const uint64_t rows = (uint64_t)DecodeRows(spec);
    const uint64_t bytes = pixels * (uint64_t)BytesPerPixel(format) +
                           rows * (uint64_t)spec.width * (uint64_t)spec.nchannels * 4;
    try {
        CheckMemory("the " + std::to_string(spec.width) + " x " + std::to_string(spec.height) + " image", bytes);
    } catch (const std::runtime_error& error) {
        throw ProjectError(path, "", error.what());
    }
}

// Non-finite values (a damaged float file) become 0; returns how many there were.
size_t MakeFinite(float* values, size_t count)
{
    size_t bad = 0;
    for (size_t i = 0; i < count; ++i)
        if (!std::isfinite(values[i])) {
            values[i] = 0.0f;
            ++bad;
        }
    return bad;
}

// How the file's n interleaved channels become alpha, red, green, blue. One colour channel is
// grey (red = green = blue); an alpha-only image is white; without alpha it is opaque.
// Premultiplied colour is divided by alpha, and integer data rounded back to whole file units.
struct ChannelMap {
    int n = 0;
    int alpha = -1;
    int colours[3] = {-1, -1, -1};  // -1: white
    float white = 1.0f;
    bool unpremultiply = false;

    void Argb(const float* s, float* d) const
    {
        d[0] = alpha >= 0 ? s[alpha] : white;
        for (int c = 0; c < 3; ++c) d[1 + c] = colours[c] >= 0 ? s[colours[c]] : white;
        if (!unpremultiply) return;
        const float a = d[0];
        if (a <= 0.0f) return;
        const bool integer = white > 1.0f;
        for (int c = 1; c < 4; ++c) {
            float v = d[c] * white / a;
            if (integer) v = std::fmin(std::round(v), white);
            d[c] = v;
        }
    }
};

ChannelMap MapChannels(const OIIO::ImageSpec& spec)
{
    ChannelMap map;
    map.n = spec.nchannels;
    map.alpha = spec.alpha_channel < map.n ? spec.alpha_channel : -1;
    map.white = WhiteOf(ReadType(spec));
    std::vector<int> colours;
    for (int c = 0; c < map.n; ++c)
        if (c != map.alpha) colours.push_back(c);
    for (size_t c = 0; c < 3 && !colours.empty(); ++c) map.colours[c] = colours[colours.size() >= 3 ? c : 0];
    const bool straight = spec.get_int_attribute("oiio:UnassociatedAlpha", 0) == 1;
    map.unpremultiply = map.alpha >= 0 && !straight;
    return map;
}

// Integer files hold at most 65536 distinct values, so their conversion is a table look-up.
template <typename Channel>
std::vector<Channel> ConversionTable(float white)
{
    std::vector<Channel> table;
    if (white <= 1.0f) return table;
    table.resize((size_t)white + 1);
    for (size_t v = 0; v < table.size(); ++v) table[v] = ChannelFromFile<Channel>((float)v, white);
    return table;
}

// The file's values of rows y0 .. y0 + rows, as floats; integer values are exact.
void FileValuesToFloat(const std::vector<unsigned char>& raw, OIIO::TypeDesc type, std::vector<float>& values)
{
    if (type == OIIO::TypeDesc::UINT8)
        for (size_t i = 0; i < values.size(); ++i) values[i] = (float)raw[i];
    else if (type == OIIO::TypeDesc::UINT16)
        for (size_t i = 0; i < values.size(); ++i) values[i] = (float)((const uint16_t*)raw.data())[i];
}

// Decodes a few rows at a time and converts them into the image.
template <typename Traits>
void Decode(OIIO::ImageInput& in, int subimage, const std::string& path, LayerBuffer& image)
{
    using Channel = typename Traits::Channel;
    const OIIO::ImageSpec spec = in.spec();
    const OIIO::TypeDesc type = ReadType(spec);
    const ChannelMap map = MapChannels(spec);
    const std::vector<Channel> table = ConversionTable<Channel>(map.white);
    const int strip = DecodeRows(spec);
    const size_t rowValues = (size_t)spec.width * (size_t)map.n;
    std::vector<float> values;
    std::vector<unsigned char> raw;
    size_t nonFinite = 0;
    for (int y0 = 0; y0 < spec.height; y0 += strip) {
        const int rows = std::min(strip, spec.height - y0);
        values.resize(rowValues * (size_t)rows);
        void* target = values.data();
        if (type != OIIO::TypeDesc::FLOAT) {
            raw.resize(values.size() * type.size());
            target = raw.data();
        }
        // Rows are counted from the file's data window, which need not start at 0.
        const int y = spec.y + y0;
        const bool ok = spec.tile_width > 0 ? in.read_tiles(subimage, 0, spec.x, spec.x + spec.width, y, y + rows, spec.z,
                                                            spec.z + 1, 0, map.n, type, target)
                                            : in.read_scanlines(subimage, 0, y, y + rows, spec.z, 0, map.n, type, target);
        if (!ok) throw ProjectError(path, "", "cannot read the image: " + in.geterror());
        if (type == OIIO::TypeDesc::FLOAT)
            nonFinite += MakeFinite(values.data(), values.size());
        else
            FileValuesToFloat(raw, type, values);
        ParallelFor(rows, WorkersFor((int64_t)rows * spec.width, GRAIN_PIXELS), ROWS_PER_PIECE, [&](int64_t r) {
            Channel* row = PixelAddress<Traits>(image.world, 0, y0 + (int32_t)r);
            const float* s = &values[(size_t)r * rowValues];
            for (int x = 0; x < spec.width; ++x) {
                float argb[4];
                map.Argb(s + (size_t)x * (size_t)map.n, argb);
                for (int c = 0; c < 4; ++c)
                    row[x * 4 + c] = table.empty() ? ChannelFromFile<Channel>(argb[c], map.white) : table[(size_t)argb[c]];
            }
        });
    }
    if (nonFinite) Warn(path + ": " + std::to_string(nonFinite) + " values are NaN or infinite; they are read as 0");
}

}  // namespace

void RequireRegularFile(const std::string& path)
{
    std::error_code ec;
    const std::filesystem::file_status status = std::filesystem::status(path, ec);
    if (status.type() == std::filesystem::file_type::regular) return;
    if (status.type() == std::filesystem::file_type::not_found) throw ProjectError(path, "", "no such file");
    throw ProjectError(path, "", std::string("not a regular file (") +
                                     (status.type() == std::filesystem::file_type::directory ? "a folder" : "a device or pipe") +
                                     "); expected an image file");
}

ImageSize ReadImageSize(const std::string& path, int subimage)
{
    const auto in = OpenImage(path, subimage);
    return ImageSize{in->spec().width, in->spec().height};
}

SourceImage ReadSourceImage(const std::string& path, PF_PixelFormat format, int subimage)
{
    const auto in = OpenImage(path, subimage);
    CheckDecodeMemory(path, in->spec(), format);
    SourceImage image;
    image.format = format;
    AllocateLayerBuffer(image.pixels, in->spec().width, in->spec().height, format);
    DispatchPixelFormat(format, [&](auto traits) { Decode<decltype(traits)>(*in, subimage, path, image.pixels); });
    return image;
}

}  // namespace hostapp
