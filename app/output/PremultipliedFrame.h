// A rendered frame in float with its colour multiplied by alpha: the form in which frames are
// averaged (motion blur) and laid over a background before they are written.
#pragma once
#include <string>
#include <vector>
#include "AE_Effect.h"

namespace hostapp {

struct PremultipliedFrame {
    int width = 0, height = 0;
    std::vector<float> argb;  // alpha, red x alpha, green x alpha, blue x alpha; rows without padding
};

struct Background {
    float r, g, b;
};

// "R,G,B", each from 0 to 1; throws std::invalid_argument naming the text and the expected form.
Background ParseBackground(const std::string& text);

// Adds the world's pixels (straight colour at the format's depth) to sum, premultiplied; an empty
// sum takes the world's size first.
void AddPremultiplied(PremultipliedFrame& sum, const PF_LayerDef& world, PF_PixelFormat format);
// Multiplies every channel by factor (1/N turns a sum of N frames into their average).
void ScaleFrame(PremultipliedFrame& frame, float factor);
// The frame over an opaque colour: colour + background x (1 - alpha), alpha 1.
void LayOverBackground(PremultipliedFrame& frame, const Background& background);
// Writes the frame into the world as straight colour at the format's depth, integer depths
// rounded to the nearest step; a fully transparent pixel writes as transparent black.
void WriteStraight(const PremultipliedFrame& frame, PF_LayerDef& world, PF_PixelFormat format);

}  // namespace hostapp
