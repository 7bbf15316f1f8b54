// Frame numbers drawn with a built-in 3 x 5 pixel digit font.
#include "app/output/BitmapFont.h"
#include <cstdint>
#include <string>

namespace hostapp {

namespace {

// One glyph per digit, five rows of three bits, the high bit on the left.
constexpr uint8_t DIGIT_GLYPHS[10][FONT_GLYPH_HEIGHT] = {
    {7, 5, 5, 5, 7}, {2, 6, 2, 2, 7}, {7, 1, 7, 4, 7}, {7, 1, 7, 1, 7}, {5, 5, 7, 1, 1},
    {7, 4, 7, 1, 7}, {7, 4, 7, 5, 7}, {7, 1, 1, 1, 1}, {7, 5, 7, 5, 7}, {7, 5, 7, 1, 7},
};

// Clips pixel by pixel, so a square partly outside the image still has its inside part drawn.
void FillSquare(RgbImage& image, int x0, int y0, int size, const float colour[3])
{
    for (int y = y0; y < y0 + size; ++y)
        for (int x = x0; x < x0 + size; ++x) {
            if (x < 0 || y < 0 || x >= image.width || y >= image.height) continue;
            // At width 10, pixel (2, 1) starts at (10 + 2) * 3 = 36.
            float* p = &image.rgb[((size_t)y * (size_t)image.width + (size_t)x) * 3];
            p[0] = colour[0], p[1] = colour[1], p[2] = colour[2];
        }
}

// digit must be 0 to 9, as it indexes the table. The mask 4 >> column tests the left bit first:
// row value 6 fills columns 0 and 1.
void DrawDigit(RgbImage& image, int x, int y, int digit, int scale, const float colour[3])
{
    for (int row = 0; row < FONT_GLYPH_HEIGHT; ++row)
        for (int column = 0; column < FONT_GLYPH_WIDTH; ++column)
            if (DIGIT_GLYPHS[digit][row] & (4 >> column))
                FillSquare(image, x + column * scale, y + row * scale, scale, colour);
}

}  // namespace

// The gap after the last digit is not counted: 120 at scale 2 is (3 * 4 - 1) * 2 = 22 pixels wide.
int NumberWidth(int number, int scale)
{
    int digits = (int)std::to_string(number).size();
    return (digits * (FONT_GLYPH_WIDTH + 1) - 1) * scale;
}

void DrawNumber(RgbImage& image, int x, int y, int number, int scale, const float colour[3])
{
    for (char c : std::to_string(number)) {
        // A minus sign has no glyph in the table, so number must not be negative.
        DrawDigit(image, x, y, c - '0', scale, colour);
        x += (FONT_GLYPH_WIDTH + 1) * scale;
    }
}

}  // namespace hostapp
