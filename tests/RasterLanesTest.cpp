// The processor draws several pixels of a row at once: every lane width must give the bytes the
// pixel-by-pixel path gives, for every shape, mode and depth, edge cases included.
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <limits>
#include "raster/Blend.h"
#include "raster/RasterizeParticles.h"
#include "tests/RasterSettings.h"
#include "tests/RasterWorld.h"

namespace {

// Wider than 16 lanes and no multiple of 4, so that rows end in partial windows; 5 is narrower
// than every vector, where the rows are drawn pixel by pixel.
const int32_t WIDTHS[] = {37, 5};
constexpr int32_t SCENE_H = 19;
const int32_t MODES[] = {BLEND_NORMAL,  BLEND_ADD,        BLEND_SCREEN,     BLEND_MULTIPLY,
                         BLEND_OVERLAY, BLEND_SOFT_LIGHT, BLEND_HARD_LIGHT, BLEND_COLOR_BURN};
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
constexpr float INF = std::numeric_limits<float>::infinity();

struct Lcg {
    uint32_t state = 77u;
    float Next(float lo, float hi)
    {
        state = state * 1664525u + 1013904223u;
        return lo + (hi - lo) * (float)(state >> 8) / 16777216.0f;
    }
};

DrawParticle Record(float sx, float sy, float size, float alpha)
{
    DrawParticle q{};
    q.sx = sx;
    q.sy = sy;
    q.size = size;
    q.lineWidth = 2.0f;
    q.alpha = alpha;
    q.r = 0.8f;
    q.g = 0.4f;
    q.b = 0.1f;
    q.spriteIndex = -1;
    return q;
}

// Overlapping records, upright and turned, colours past 0 and 1, faint ones, and the cases
// that meet a lane's edges: one-pixel rows, records over the buffer's sides, coverage and alpha
// at the thresholds, and NaN or infinite inputs.
std::vector<DrawParticle> Scene(int32_t width)
{
    Lcg rng;
    std::vector<DrawParticle> list;
    for (int32_t i = 0; i < 120; ++i) {
        DrawParticle q = Record(rng.Next(-4.0f, width + 4.0f), rng.Next(-4.0f, SCENE_H + 4.0f), rng.Next(0.3f, 9.0f),
                                rng.Next(0.0f, 1.0f) < 0.3f ? rng.Next(0.0005f, 0.02f) : rng.Next(0.1f, 1.0f));
        q.r = rng.Next(-0.2f, 1.2f);
        q.g = rng.Next(0.0f, 1.0f);
        q.b = rng.Next(0.0f, 1.0f);
        q.lineWidth = rng.Next(0.3f, 4.0f);
        if (i % 3 != 0) {
            q.rotX = rng.Next(-80.0f, 80.0f);
            q.rotY = rng.Next(-80.0f, 80.0f);
            q.rotZ = rng.Next(0.0f, 360.0f);
        }
        q.cocRadius = i % 4 == 0 ? rng.Next(0.0f, 3.0f) : 0.0f;
        for (int32_t k = 0; k < i % 5; ++k) q.trail.push_back(Point2{q.sx + rng.Next(-8, 8), q.sy + rng.Next(-8, 8)});
        list.push_back(q);
    }
    list.push_back(Record(3.0f, 3.0f, 0.4f, 1.0f));                  // one-pixel rows
    list.push_back(Record((float)width - 1.0f, 5.0f, 0.4f, 1.0f));  // the last pixel of a row
    list.push_back(Record(-1.5f, 8.0f, 4.0f, 0.9f));                 // over the left side
    list.push_back(Record((float)width + 1.5f, 8.0f, 4.0f, 0.9f));   // over the right side
    for (float d : {0.4995f, 0.499f, 0.4989f}) list.push_back(Record(10.0f + d, 12.0f, 10.0f, 1.0f));
    for (float a : {0.001f, 0.00100001f, 0.000999f, 0.0011f}) list.push_back(Record(6.0f, 14.0f, 5.0f, a));
    DrawParticle faint = Record(8.0f, 4.0f, 6.0f, 0.6f);
    faint.alpha = 0.0005f;  // outA just above the threshold over an empty pixel, below it not
    list.push_back(faint);
    const float odd[] = {NaN, INF, -INF};
    for (float v : odd) {
        DrawParticle colour = Record(12.0f, 6.0f, 5.0f, 0.7f);
        colour.g = v;
        list.push_back(colour);
        DrawParticle alpha = Record(20.0f, 9.0f, 5.0f, v);
        list.push_back(alpha);
        DrawParticle blur = Record(26.0f, 10.0f, 4.0f, 0.8f);
        blur.cocRadius = v;
        list.push_back(blur);
        DrawParticle line = Record(15.0f, 15.0f, 6.0f, 0.8f);
        line.lineWidth = v;
        list.push_back(line);
    }
    return list;
}

// NaN colours may carry other payloads in the lanes; every other value must match bit for bit.
bool SameFloats(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b)
{
    for (size_t i = 0; i + 4 <= a.size(); i += 4) {
        float x, y;
        std::memcpy(&x, &a[i], 4);
        std::memcpy(&y, &b[i], 4);
        if (std::memcmp(&x, &y, 4) != 0 && !(std::isnan(x) && std::isnan(y))) return false;
    }
    return true;
}

template <typename Traits>
std::vector<unsigned char> Render(const std::vector<DrawParticle>& records, int32_t width, const RenderSettings& s,
                                  int32_t lanes)
{
    RasterWorld<Traits> out(width, SCENE_H);
    RasterizeParticlesInLanes<Traits>(out.world, records, s, {}, lanes);
    EXPECT_TRUE(out.PaddingIntact());
    return out.bytes;
}

template <typename Traits>
void ExpectEveryLaneWidthDrawsTheSameBytes()
{
    for (int32_t width : WIDTHS) {
        const std::vector<DrawParticle> records = Scene(width);
        for (int32_t shape = SHAPE_CIRCLE; shape <= SHAPE_CURVED_ARROW; ++shape)
            for (int32_t mode : MODES)
                for (bool roundCap : {true, false}) {
                    const RenderSettings s = Settings(shape, mode, roundCap);
                    const std::vector<unsigned char> pixels = Render<Traits>(records, width, s, 1);
                    for (int32_t lanes = 4; lanes <= MachineLaneWidth(); lanes *= 2) {
                        const std::vector<unsigned char> wide = Render<Traits>(records, width, s, lanes);
                        const bool same = std::is_same_v<Traits, PixelFloatTraits> ? SameFloats(wide, pixels)
                                                                                   : wide == pixels;
                        ASSERT_TRUE(same) << "width " << width << " shape " << shape << " mode " << mode
                                          << " round cap " << roundCap << " lanes " << lanes;
                    }
                }
    }
}

}  // namespace

TEST(RasterLanes, EveryLaneWidthDrawsThePixelByPixelPicture)
{
    ExpectEveryLaneWidthDrawsTheSameBytes<Pixel8Traits>();
    ExpectEveryLaneWidthDrawsTheSameBytes<Pixel16Traits>();
    ExpectEveryLaneWidthDrawsTheSameBytes<PixelFloatTraits>();
}

// Values the pictures never hold (NaN, infinite, negative, past 1) through every mode, four cases
// to a vector: each lane of the blend equals the one-pixel blend of its inputs.
TEST(RasterLanes, BlendLanesEqualTheOnePixelBlend)
{
    const float values[] = {0.0f, -0.0f, 0.3f, 0.5f, 1.0f, 0.0009f, 0.0011f, 1.4f, -0.2f, NaN, INF, -INF};
    const float alphas[] = {0.0f, 0.000999f, 0.001f, 0.002f, 0.5f, 1.0f, NaN, INF};
    struct Case {
        float s, d, srcA, dstA;
    };
    std::vector<Case> cases;
    for (float s : values)
        for (float d : values)
            for (float srcA : alphas)
                for (float dstA : alphas) cases.push_back({s, d, srcA, dstA});
    for (int32_t mode : MODES)
        for (size_t i = 0; i + 4 <= cases.size(); i += 4) {
            float in[8][4];  // source r, g, b, alpha, then the destination's
            for (int32_t k = 0; k < 4; ++k) {
                const Case& c = cases[i + k];
                const float lane[8] = {c.s, c.d, 0.6f, c.srcA, c.d, c.s, 0.2f, c.dstA};
                for (int32_t v = 0; v < 8; ++v) in[v][k] = lane[v];
            }
            FloatLanes<4> l[8];
            for (int32_t v = 0; v < 8; ++v) std::memcpy(&l[v], in[v], sizeof in[v]);
            BlendLanes(l[0], l[1], l[2], l[3], l[4], l[5], l[6], l[7], mode, FloatLanes<4>(0.0f) < 1.0f);
            for (int32_t k = 0; k < 4; ++k) {
                float want[4] = {in[4][k], in[5][k], in[6][k], in[7][k]};
                blendPixel(in[0][k], in[1][k], in[2][k], in[3][k], want[0], want[1], want[2], want[3], mode);
                for (int32_t c = 0; c < 4; ++c) {
                    const float got = l[4 + c].v[k];
                    ASSERT_TRUE(std::memcmp(&want[c], &got, 4) == 0 || (std::isnan(want[c]) && std::isnan(got)))
                        << "mode " << mode << " case " << i + k << " channel " << c << ": " << want[c] << " vs "
                        << got;
                }
            }
        }
}
