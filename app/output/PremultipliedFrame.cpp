// Frames averaged and laid over a background in float, premultiplied.
#include "app/output/PremultipliedFrame.h"
#include <cmath>
#include <type_traits>
#include <stdexcept>
#include "raster/PixelTraits.h"

namespace hostapp {

namespace {

// Integer depths round to the nearest step (the effect's own writes truncate, but a value
// computed here from many frames should not lose half a step each time).
template <typename Traits>
typename Traits::Channel WriteRounded(float v)
{
    // Floats have no steps to round to. For integer depths, half a step added before Write
    // truncates makes it round: at a scale of 255, a value worth 99.7 steps becomes 100.2 and is
    // stored as 100.
    if constexpr (std::is_same_v<Traits, PixelFloatTraits>)
        return v;
    else
        return Traits::Write(v + 0.5f / Traits::WRITE_SCALE);
}

// Reads one of the three numbers; text is the whole option and serves only the message.
float BackgroundChannel(const std::string& part, const std::string& text)
{
    size_t used = 0;
    float value = -1.0f;
    try {
        value = std::stof(part, &used);
    } catch (const std::exception&) {
        used = 0;
    }
    // used must reach the end, so "0.5x" fails although stof accepts its start. The range test is
    // written as a negation so that "nan", for which every comparison is false, is rejected as
    // well.
    if (used == 0 || used != part.size() || !(value >= 0.0f && value <= 1.0f))
        throw std::invalid_argument("bad --background '" + text + "': expected R,G,B, three numbers from 0 to 1");
    return value;
}

}  // namespace

Background ParseBackground(const std::string& text)
{
    const size_t first = text.find(',');
    const size_t second = first == std::string::npos ? first : text.find(',', first + 1);
    // Exactly two commas are required. For "0.1,0.2,0.3" they are at 3 and 7, so the middle part
    // is the 3 characters from position 4.
    if (second == std::string::npos || text.find(',', second + 1) != std::string::npos)
        throw std::invalid_argument("bad --background '" + text + "': expected R,G,B, three numbers from 0 to 1");
    return Background{BackgroundChannel(text.substr(0, first), text),
                      BackgroundChannel(text.substr(first + 1, second - first - 1), text),
                      BackgroundChannel(text.substr(second + 1), text)};
}

void AddPremultiplied(PremultipliedFrame& sum, const PF_LayerDef& world, PF_PixelFormat format)
{
    // The first frame added sets the size and starts from zeros; later frames must match it.
    if (sum.argb.empty()) {
        sum.width = world.width;
        sum.height = world.height;
        sum.argb.assign((size_t)world.width * (size_t)world.height * 4, 0.0f);
    }
    if (sum.width != world.width || sum.height != world.height)
        throw std::logic_error("frames of different sizes cannot be added");
    DispatchPixelFormat(format, [&](auto traits) {
        using Traits = decltype(traits);
        for (int y = 0; y < world.height; ++y) {
            float* out = sum.argb.data() + (size_t)y * (size_t)world.width * 4;
            for (int x = 0; x < world.width; ++x, out += 4) {
                const PixelValue p = ReadPixel<Traits>(PixelAddress<Traits>(world, x, y));
                // Weighting colour by alpha keeps transparent pixels from darkening an average. An
                // opaque red frame plus a fully transparent one sum to alpha 1, red 1; ScaleFrame
                // by 0.5 gives 0.5 and 0.5, and WriteStraight divides them back to full red at
                // half alpha.
                out[0] += p.a;
                out[1] += p.r * p.a;
                out[2] += p.g * p.a;
                out[3] += p.b * p.a;
            }
        }
    });
}

void ScaleFrame(PremultipliedFrame& frame, float factor)
{
    // Alpha is scaled along with the colour, so their ratio, the straight colour, does not change.
    for (float& v : frame.argb) v *= factor;
}

void LayOverBackground(PremultipliedFrame& frame, const Background& background)
{
    for (size_t i = 0; i < frame.argb.size(); i += 4) {
        float* p = frame.argb.data() + i;
        // Taken before alpha is overwritten with 1, or no background would show. With alpha 0.25,
        // stored red 0.2 and background red 0.4, the result is 0.2 + 0.4 x 0.75 = 0.5.
        const float rest = 1.0f - p[0];
        p[0] = 1.0f;
        p[1] += background.r * rest;
        p[2] += background.g * rest;
        p[3] += background.b * rest;
    }
}

void WriteStraight(const PremultipliedFrame& frame, PF_LayerDef& world, PF_PixelFormat format)
{
    // The world is not resized to fit: the caller provides one of the frame's size, with its
    // memory in place.
    if (frame.width != world.width || frame.height != world.height)
        throw std::logic_error("a frame written into a world of another size");
    DispatchPixelFormat(format, [&](auto traits) {
        using Traits = decltype(traits);
        for (int y = 0; y < world.height; ++y) {
            const float* in = frame.argb.data() + (size_t)y * (size_t)world.width * 4;
            for (int x = 0; x < world.width; ++x, in += 4) {
                typename Traits::Channel* p = PixelAddress<Traits>(world, x, y);
                const float a = in[0];
                // Undoes the multiplication by alpha. The zero case avoids dividing by zero, and
                // it is what makes a fully transparent pixel black.
                const float unmultiply = a > 0.0f ? 1.0f / a : 0.0f;
                p[0] = WriteRounded<Traits>(a);
                p[1] = WriteRounded<Traits>(in[1] * unmultiply);
                p[2] = WriteRounded<Traits>(in[2] * unmultiply);
                p[3] = WriteRounded<Traits>(in[3] * unmultiply);
            }
        }
    });
}

}  // namespace hostapp
