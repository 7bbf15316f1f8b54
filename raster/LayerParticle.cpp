// Sprite drawing: nearest-neighbour samples of a frame, averaged over the depth-of-field grid.
#include "raster/LayerParticle.h"
#include <algorithm>
#include <cmath>
#include <type_traits>
#include "params/Angles.h"
#include "raster/Coverage.h"
#include "raster/PixelBlend.h"
#include "raster/PixelBox.h"
#include "raster/PixelTraits.h"

namespace {

// Pixels whose final alpha is below this are left untouched.
constexpr float MIN_SOURCE_ALPHA = 0.001f;
// Circles of confusion up to half a pixel are drawn with one sample; larger ones with
// a grid of 3 x 3 up to 7 x 7 samples spread over plus and minus the radius.
constexpr float SINGLE_SAMPLE_COC = 0.5f;
constexpr int32_t MIN_GRID = 3;

// Integer frames sum their raw channel values; float frames their values as stored.
template <typename Traits>
struct SpriteSums {
    // The product of two 16-bit channels can fill 32 bits by itself, and up to 49 of them are
    // added, so integer sums need 64 bits. They also stay exact until the final division.
    typedef std::conditional_t<std::is_floating_point_v<typename Traits::Channel>, float, uint64_t> Sum;
    static constexpr bool RAW = !std::is_floating_point_v<typename Traits::Channel>;
    // Raw sums are whole numbers, so 0.1 turns away only a sum of zero. Float frames need a real
    // threshold against dividing by a tiny alpha.
    static constexpr float MIN_SUM = RAW ? 0.1f : 0.001f;
    Sum a = 0, r = 0, g = 0, b = 0;

    // Channels lie in the order alpha, red, green, blue. Colour is weighted by alpha, so
    // transparent samples don't tint the average.
    void Add(const typename Traits::Channel* px)
    {
        const Sum pa = RAW ? (Sum)px[0] : (Sum)Traits::Read(px[0]);
        a += pa;
        r += pa * (RAW ? (Sum)px[1] : (Sum)Traits::Read(px[1]));
        g += pa * (RAW ? (Sum)px[2] : (Sum)Traits::Read(px[2]));
        b += pa * (RAW ? (Sum)px[3] : (Sum)Traits::Read(px[3]));
    }
};

// Raw sums are scaled once, after averaging, instead of per sample.
template <typename Traits>
float ToUnit(float raw)
{
    if constexpr (SpriteSums<Traits>::RAW)
        return raw * Traits::READ_SCALE;
    else
        return raw;
}

}  // namespace

// Needs a frame height of at least 1, which PrepareLayerParticle checks first. For size 50 and a
// 200 x 100 frame, the aspect is 2, the sprite is drawn 100 x 50, and both units are 2 frame
// pixels per screen pixel.
bool MakeSpriteGeometry(const DrawParticle& p, int32_t wf, int32_t hf, SpriteGeometry* g)
{
    const float d = 2.0f * p.size;
    const float aspect = (float)wf / (float)hf;
    g->drawW = aspect < 1.0f ? aspect * d : d;
    g->drawH = aspect < 1.0f ? d : d / aspect;
    // Oriented as the flat shapes are, and like them not drawn edge-on.
    g->cx = std::cos(p.rotX * SHAPE_DEGREES_TO_RADIANS);
    g->cy = std::cos(p.rotY * SHAPE_DEGREES_TO_RADIANS);
    // SampleSprite divides by both cosines, so this test also keeps those divisions away from
    // zero.
    if (std::fabs(g->cx) < SHAPE_EDGE_ON || std::fabs(g->cy) < SHAPE_EDGE_ON) return false;
    g->cz = std::cos(p.rotZ * SHAPE_DEGREES_TO_RADIANS);
    g->sz = std::sin(p.rotZ * SHAPE_DEGREES_TO_RADIANS);
    g->unitsU = (float)wf / g->drawW;
    g->unitsV = (float)hf / g->drawH;
    g->coc = p.cocRadius;
    // Half the diagonal covers the sprite at any rotZ, and tilting only makes it smaller on
    // screen.
    g->radius = std::sqrt((g->drawW * g->drawW + g->drawH * g->drawH) * 0.25f) + ShapeReachOf(SHAPE_LAYER, p) +
                REACH_ROUNDING;
    g->grid = 1;
    g->offsetU[0] = g->offsetV[0] = 0.0f;
    if (g->coc > SINGLE_SAMPLE_COC) {
        // A radius of 0.6 gives 1, raised to 3; 4.2 gives 5; 6 and above give 7. Limiting the
        // radius before the conversion keeps huge values within the integer range, and the minimum
        // of 3 keeps the step's divisor above zero.
        g->grid = std::clamp((int32_t)std::fmin(g->coc, (float)SPRITE_MAX_GRID) + 1, MIN_GRID, SPRITE_MAX_GRID);
        const float step = 2.0f / (float)(g->grid - 1);
        for (int32_t i = 0; i < g->grid; ++i) {
            // The shifts run evenly from minus to plus the radius: a grid of 3 has step 1 and
            // shifts of -1, 0 and 1 times the radius, converted to frame pixels.
            g->offsetU[i] = ((float)i * step - 1.0f) * g->coc * g->unitsU;
            g->offsetV[i] = ((float)i * step - 1.0f) * g->coc * g->unitsV;
        }
    }
    return true;
}

template <typename Traits>
SpriteSample SampleSprite(const PF_LayerDef& frame, const SpriteGeometry& g, float dx, float dy)
{
    const float wf = (float)frame.width;
    const float hf = (float)frame.height;
    // Maps the screen back onto the frame: undo rotZ, divide by the cosine to undo the
    // foreshortening, move the origin from centre to corner, then scale to frame pixels. With a
    // drawn width of 100 and 2 units per pixel, the centre gives u = 100, the middle of a
    // 200-pixel frame. A negative cosine mirrors the sprite.
    const float u = ((dx * g.cz + dy * g.sz) / g.cy + g.drawW * 0.5f) * g.unitsU;
    const float v = ((dy * g.cz - dx * g.sz) / g.cx + g.drawH * 0.5f) * g.unitsV;
    // Rows are found once per pixel, then every column of the grid reads them.
    int32_t rows[SPRITE_MAX_GRID];
    for (int32_t j = 0; j < g.grid; ++j) {
        const float sv = v + g.offsetV[j];
        // -1 marks a row off the frame. The upper bound matters only where a very large height is
        // rounded up as a float.
        rows[j] = sv >= 0.0f && sv < hf ? std::min((int32_t)sv, frame.height - 1) : -1;
    }
    SpriteSums<Traits> sums;
    for (int32_t i = 0; i < g.grid; ++i) {
        const float su = u + g.offsetU[i];
        // Written as a negation so that a NaN coordinate is skipped too.
        if (!(su >= 0.0f && su < wf)) continue;
        const int32_t col = std::min((int32_t)su, frame.width - 1);
        for (int32_t j = 0; j < g.grid; ++j)
            if (rows[j] >= 0) sums.Add(PixelAddress<Traits>(frame, col, rows[j]));
    }
    const float sumA = (float)sums.a;
    // Also covers a pixel with no sample on the frame, where the divisions below would be by zero.
    if (!(sumA >= SpriteSums<Traits>::MIN_SUM)) return SpriteSample{0.0f, 0.0f, 0.0f, 0.0f};
    // Colour is divided by the summed alpha, but alpha by the full grid, so samples off the frame
    // count as transparent and soften the edge: 6 opaque hits out of 9 give an alpha of about
    // 0.67.
    return SpriteSample{ToUnit<Traits>((float)sums.r / sumA), ToUnit<Traits>((float)sums.g / sumA),
                        ToUnit<Traits>((float)sums.b / sumA),
                        ToUnit<Traits>(sumA) / (float)(g.grid * g.grid)};
}

// The template's body is in this source file, so other files can link only to the depths
// instantiated here.
template SpriteSample SampleSprite<Pixel8Traits>(const PF_LayerDef&, const SpriteGeometry&, float, float);
template SpriteSample SampleSprite<Pixel16Traits>(const PF_LayerDef&, const SpriteGeometry&, float, float);
template SpriteSample SampleSprite<PixelFloatTraits>(const PF_LayerDef&, const SpriteGeometry&, float, float);

bool PrepareLayerParticle(const PF_LayerDef& output, const DrawParticle& particle, const LayerFrames& frames,
                          SpriteSetup* setup)
{
    // Records without a frame carry -1, so the index is tested before it is used.
    if (particle.spriteIndex < 0 || particle.spriteIndex >= (int32_t)frames.size()) return false;
    const PF_LayerDef& frame = frames[particle.spriteIndex];
    if (!frame.data || frame.width < 1 || frame.height < 1) return false;
    // The setup points into the frames vector, so it must not be used after that vector is changed
    // or released.
    setup->frame = &frame;
    SpriteGeometry& g = setup->geometry;
    if (!MakeSpriteGeometry(particle, frame.width, frame.height, &g)) return false;
    return ClampPixelBox(particle.sx - g.radius, particle.sy - g.radius, particle.sx + g.radius,
                         particle.sy + g.radius, output.width, output.height, &setup->box);
}

template <typename Traits>
void DrawLayerRows(PF_LayerDef& output, const DrawParticle& particle, const SpriteSetup& setup, int32_t top,
                   int32_t bottom, int32_t transferMode)
{
    const PixelBox& box = setup.box;
    // The mode is resolved once outside the loops, so the loop body is built separately for each
    // known mode.
    WithTransferMode(transferMode, [&](auto mode) {
        // The rows are not clamped here: top and bottom must lie within setup.box, or the writes
        // may leave the buffer. No row depends on another, so a caller may draw the box in several
        // ranges.
        for (int32_t y = top; y <= bottom; ++y) {
            typename Traits::Channel* pixel = PixelAddress<Traits>(output, box.x0, y);
            for (int32_t x = box.x0; x <= box.x1; ++x, pixel += 4) {
                const SpriteSample s = SampleSprite<Traits>(*setup.frame, setup.geometry, (float)x - particle.sx,
                                                            (float)y - particle.sy);
                const float alpha = s.a * particle.alpha;
                if (alpha >= MIN_SOURCE_ALPHA) BlendIntoPixel<Traits>(pixel, s.r, s.g, s.b, alpha, mode);
            }
        }
    });
}

template <typename Traits>
void DrawLayerParticle(PF_LayerDef& output, const DrawParticle& particle, const LayerFrames& frames,
                       int32_t transferMode)
{
    // Draws the whole box in one go; callers that split the rows use PrepareLayerParticle and
    // DrawLayerRows themselves.
    SpriteSetup setup{};
    if (PrepareLayerParticle(output, particle, frames, &setup))
        DrawLayerRows<Traits>(output, particle, setup, setup.box.y0, setup.box.y1, transferMode);
}

template void DrawLayerRows<Pixel8Traits>(PF_LayerDef&, const DrawParticle&, const SpriteSetup&, int32_t, int32_t,
                                          int32_t);
template void DrawLayerRows<Pixel16Traits>(PF_LayerDef&, const DrawParticle&, const SpriteSetup&, int32_t, int32_t,
                                           int32_t);
template void DrawLayerRows<PixelFloatTraits>(PF_LayerDef&, const DrawParticle&, const SpriteSetup&, int32_t,
                                              int32_t, int32_t);
template void DrawLayerParticle<Pixel8Traits>(PF_LayerDef&, const DrawParticle&, const LayerFrames&, int32_t);
template void DrawLayerParticle<Pixel16Traits>(PF_LayerDef&, const DrawParticle&, const LayerFrames&, int32_t);
template void DrawLayerParticle<PixelFloatTraits>(PF_LayerDef&, const DrawParticle&, const LayerFrames&, int32_t);
