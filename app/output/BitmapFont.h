// Frame numbers drawn into an RGB image with a built-in 3 x 5 pixel digit font.
#pragma once
#include <vector>

namespace hostapp {

struct RgbImage {
    int width = 0, height = 0;
    std::vector<float> rgb;  // rows top to bottom, three floats per pixel
};

constexpr int FONT_GLYPH_WIDTH = 3;
constexpr int FONT_GLYPH_HEIGHT = 5;

// Width in pixels of a number drawn at the given scale, one glyph column between digits.
int NumberWidth(int number, int scale);
// Draws the decimal digits of a non-negative number with its top-left corner at (x, y),
// each font pixel a scale x scale square; pixels outside the image are skipped.
void DrawNumber(RgbImage& image, int x, int y, int number, int scale, const float colour[3]);

}  // namespace hostapp
