// How each of the three pixel depths reads and writes a channel. Algorithms that
// touch pixels are written once over these traits.
#pragma once
#include <cstdint>
#include "AE_Effect.h"
#include "params/LayerView.h"
#include "raster/Lanes.h"

// The value of an integer channel's level, for one level or several (raster/Lanes.h).
template <typename I>
[[gnu::always_inline]] inline auto ReadLevel(I level, float readScale)
{
    return ToFloat(level) * readScale;
}

// The level an integer channel stores for v: limited to 0 to 1 (NaN to 0), scaled, truncated
// toward zero.
template <typename F>
[[gnu::always_inline]] inline auto WriteLevel(F v, float writeScale)
{
    return TruncateToInt(Select(v > 0.0f, Select(v < 1.0f, v, F(1.0f)), F(0.0f)) * writeScale);
}

struct Pixel8Traits {
    typedef uint8_t Channel;
    static constexpr PF_PixelFormat FORMAT = PF_PixelFormat_ARGB32;
    static constexpr float READ_SCALE = 0.003921569f;  // 1 / 255
    static constexpr float WRITE_SCALE = 255.0f;
    static float Read(Channel v) { return ReadLevel((int32_t)v, READ_SCALE); }
    static Channel Write(float v) { return (Channel)WriteLevel(v, WRITE_SCALE); }
};

struct Pixel16Traits {
    typedef uint16_t Channel;
    static constexpr PF_PixelFormat FORMAT = PF_PixelFormat_ARGB64;
    static constexpr float READ_SCALE = 3.0517578e-05f;  // 1 / 32768
    static constexpr float WRITE_SCALE = 32768.0f;
    static float Read(Channel v) { return ReadLevel((int32_t)v, READ_SCALE); }
    static Channel Write(float v) { return (Channel)WriteLevel(v, WRITE_SCALE); }
};

struct PixelFloatTraits {
    typedef float Channel;
    static constexpr PF_PixelFormat FORMAT = PF_PixelFormat_ARGB128;
    static float Read(Channel v) { return v; }
    static Channel Write(float v) { return v; }
};

// Four channels of any depth, in the host's order: alpha, red, green, blue.
struct PixelValue {
    float a, r, g, b;
};

template <typename Traits>
inline typename Traits::Channel* PixelAddress(const PF_LayerDef& world, int32_t x, int32_t y)
{
    return reinterpret_cast<typename Traits::Channel*>(static_cast<char*>(world.data) +
                                                       (intptr_t)y * world.rowbytes) + (intptr_t)x * 4;
}

template <typename Traits>
inline const typename Traits::Channel* PixelAddress(const LayerView& layer, int32_t x, int32_t y)
{
    return reinterpret_cast<const typename Traits::Channel*>(static_cast<const char*>(layer.pixels) +
                                                             (intptr_t)y * layer.rowbytes) + (intptr_t)x * 4;
}

template <typename Traits>
inline PixelValue ReadPixel(const typename Traits::Channel* p)
{
    return PixelValue{Traits::Read(p[0]), Traits::Read(p[1]), Traits::Read(p[2]), Traits::Read(p[3])};
}

template <typename Traits>
inline void WritePixel(typename Traits::Channel* p, const PixelValue& v)
{
    p[0] = Traits::Write(v.a);
    p[1] = Traits::Write(v.r);
    p[2] = Traits::Write(v.g);
    p[3] = Traits::Write(v.b);
}

// Calls f with the traits of the pixel format: float, 16-bit, and 8-bit for any other value.
template <typename F>
inline void DispatchPixelFormat(PF_PixelFormat format, F&& f)
{
    if (format == PF_PixelFormat_ARGB128)
        f(PixelFloatTraits{});
    else if (format == PF_PixelFormat_ARGB64)
        f(Pixel16Traits{});
    else
        f(Pixel8Traits{});
}
