// One image with a grid of rendered frames, every k-th, each labelled with its number.
#pragma once
#include <string>
#include <vector>
#include "AE_Effect.h"
#include "app/output/BitmapFont.h"

namespace hostapp {

struct ContactSheetLayout {
    int step;                   // every step-th frame of the list is shown
    int count;                  // frames shown
    int columns, rows;
    int cellWidth, cellHeight;  // one thumbnail
    int width, height;          // the whole sheet, gaps included
};

constexpr int SHEET_MAX_FRAMES = 30;
constexpr int SHEET_THUMB_WIDTH = 240;
constexpr int SHEET_GAP = 8;

ContactSheetLayout LayoutContactSheet(int frameCount, int frameWidth, int frameHeight);

struct ContactSheet {
    ContactSheetLayout layout;
    std::vector<int> frames;  // the frames rendered, ascending
    int frameWidth, frameHeight;
    RgbImage image;
};

ContactSheet StartContactSheet(const std::vector<int>& frames, int frameWidth, int frameHeight);
bool ContactSheetWants(const ContactSheet& sheet, int frame);
// Shrinks the frame (box filter), lays it over the cell's dark background by its alpha and
// labels it. The world holds alpha, red, green, blue at the format's depth.
void AddToContactSheet(ContactSheet& sheet, int frame, const PF_LayerDef& world, PF_PixelFormat format);
// Throws std::invalid_argument unless path names a .png file.
void CheckContactSheetPath(const std::string& path);
// Writes the sheet as an 8-bit PNG, whole or not at all.
void WriteContactSheet(const ContactSheet& sheet, const std::string& path);

}  // namespace hostapp
