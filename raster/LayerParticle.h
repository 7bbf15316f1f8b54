// Draws a "Layer" record: a sprite taken from one held frame of the "Custom Layer".
#pragma once
#include <cstdint>
#include "AE_Effect.h"
#include "raster/DrawParticle.h"
#include "raster/LayerFrameCache.h"
#include "raster/PixelBox.h"

// The depth-of-field grid has at most this many samples a side.
constexpr int32_t SPRITE_MAX_GRID = 7;

// How a sprite lies on screen and how it is sampled.
struct SpriteGeometry {
    float drawW, drawH;    // the longer side is twice the size; the frame's proportions are kept
    float cx, cy, cz, sz;  // cosines of rotX, rotY, rotZ and the sine of rotZ
    float unitsU, unitsV;  // frame pixels per screen pixel
    float radius;          // half the diagonal plus margin
    int32_t grid;          // n: n x n samples per pixel
    float offsetU[SPRITE_MAX_GRID], offsetV[SPRITE_MAX_GRID];  // sample i's shift, in frame pixels
    float coc;
};

// The alpha-weighted average colour of a pixel's samples and their share of the grid.
struct SpriteSample {
    float r, g, b, a;
};

// False when the sprite is edge-on (cos rotX or cos rotY below 0.05 in magnitude).
bool MakeSpriteGeometry(const DrawParticle& particle, int32_t frameWidth, int32_t frameHeight,
                        SpriteGeometry* geometry);

// The frame under the screen offset (dx, dy) from the sprite's centre; a = 0 leaves the pixel alone.
template <typename Traits>
SpriteSample SampleSprite(const PF_LayerDef& frame, const SpriteGeometry& geometry, float dx, float dy);

// What drawing one sprite needs, worked out once per record: its frame, geometry and screen box.
struct SpriteSetup {
    const PF_LayerDef* frame;
    SpriteGeometry geometry;
    PixelBox box;
};

// False when the record draws nothing: no usable frame, edge-on, or a box outside the output.
bool PrepareLayerParticle(const PF_LayerDef& output, const DrawParticle& particle, const LayerFrames& frames,
                          SpriteSetup* setup);

// Draws rows top to bottom of the sprite's box, blended under the transfer mode; the
// particle's colour is not used, only its alpha.
template <typename Traits>
void DrawLayerRows(PF_LayerDef& output, const DrawParticle& particle, const SpriteSetup& setup, int32_t top,
                   int32_t bottom, int32_t transferMode);

// Draws the record's sprite from frames[spriteIndex] over the output: the whole box.
template <typename Traits>
void DrawLayerParticle(PF_LayerDef& output, const DrawParticle& particle, const LayerFrames& frames,
                       int32_t transferMode);
