#include "app/project/SourceImage.h"
#include <OpenImageIO/imageio.h>
#include <cmath>
#include "app/project/ProjectError.h"

namespace hostapp {

namespace {

// Integer files keep their integer values, so later depth conversions round from the
// exact stored number; every other type is read as float.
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

// Divides colour by alpha. Integer data is rounded back to whole file units.
void Unpremultiply(SourceImage& image)
{
    const bool integer = image.white > 1.0f;
    for (size_t i = 0; i < image.pixels.size(); i += 4) {
        const float a = image.pixels[i];
        if (a <= 0.0f) continue;
        for (size_t c = 1; c < 4; ++c) {
            float v = image.pixels[i + c] * image.white / a;
            if (integer) v = std::fmin(std::round(v), image.white);
            image.pixels[i + c] = v;
        }
    }
}

// Reorders n interleaved channels into alpha, red, green, blue. One colour channel is
// grey (red = green = blue); an alpha-only image is white; without alpha it is opaque.
void ToArgb(const std::vector<float>& in, int n, int alphaChannel, float white, std::vector<float>& out)
{
    std::vector<int> colours;
    for (int c = 0; c < n; ++c)
        if (c != alphaChannel) colours.push_back(c);
    const size_t count = in.size() / (size_t)n;
    out.resize(count * 4);
    for (size_t p = 0; p < count; ++p) {
        const float* s = &in[p * (size_t)n];
        float* d = &out[p * 4];
        d[0] = alphaChannel >= 0 ? s[alphaChannel] : white;
        for (size_t c = 0; c < 3; ++c) {
            if (colours.empty())
                d[1 + c] = white;
            else
                d[1 + c] = s[colours[colours.size() >= 3 ? c : 0]];
        }
    }
}

}  // namespace

SourceImage ReadSourceImage(const std::string& path, int subimage)
{
    OIIO::ImageSpec config;
    config.attribute("oiio:UnassociatedAlpha", 1);  // ask for straight colour where the file stores it
    auto in = OIIO::ImageInput::open(path, &config);
    if (!in) throw ProjectError(path, "", "cannot read the image: " + OIIO::geterror());
    if (subimage != 0 && !in->seek_subimage(subimage, 0))
        throw ProjectError(path, "", "the file has no frame " + std::to_string(subimage));
    const OIIO::ImageSpec& spec = in->spec();
    if (spec.width < 1 || spec.height < 1 || spec.nchannels < 1)
        throw ProjectError(path, "", "the image has no pixels");
    const OIIO::TypeDesc type = ReadType(spec);
    const int n = spec.nchannels;
    std::vector<float> raw((size_t)spec.width * (size_t)spec.height * (size_t)n);
    bool ok;
    if (type == OIIO::TypeDesc::FLOAT) {
        ok = in->read_image(subimage, 0, 0, n, type, raw.data());
    } else {
        std::vector<unsigned char> bytes(raw.size() * type.size());
        ok = in->read_image(subimage, 0, 0, n, type, bytes.data());
        for (size_t i = 0; i < raw.size(); ++i)
            raw[i] = type == OIIO::TypeDesc::UINT8 ? (float)bytes[i] : (float)((const uint16_t*)bytes.data())[i];
    }
    if (!ok) throw ProjectError(path, "", "cannot read the image: " + in->geterror());

    SourceImage image;
    image.width = spec.width;
    image.height = spec.height;
    image.white = WhiteOf(type);
    const int alpha = spec.alpha_channel < n ? spec.alpha_channel : -1;
    ToArgb(raw, n, alpha, image.white, image.pixels);
    const bool straight = spec.get_int_attribute("oiio:UnassociatedAlpha", 0) == 1;
    if (alpha >= 0 && !straight) Unpremultiply(image);
    return image;
}

SourceImage SolidImage(int width, int height, const float rgba[4])
{
    SourceImage image;
    image.width = width;
    image.height = height;
    image.pixels.resize((size_t)width * (size_t)height * 4);
    for (size_t i = 0; i < image.pixels.size(); i += 4) {
        image.pixels[i] = rgba[3];
        image.pixels[i + 1] = rgba[0];
        image.pixels[i + 2] = rgba[1];
        image.pixels[i + 3] = rgba[2];
    }
    return image;
}

}  // namespace hostapp
