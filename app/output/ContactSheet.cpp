// One image with a grid of rendered frames, every k-th, each labelled with its number.
#include "app/output/ContactSheet.h"
#include <algorithm>
#include <cmath>
#include <stdexcept>
#include "app/output/OutputFile.h"
#include "raster/PixelTraits.h"

namespace hostapp {

namespace {

// Colours are red, green, blue floats in 0 to 1, the range that WriteContactSheet clamps to before
// it makes bytes.
constexpr float SHEET_BACKGROUND[3] = {0.03f, 0.03f, 0.035f};
constexpr float CELL_BACKGROUND[3] = {0.09f, 0.09f, 0.1f};
constexpr float LABEL_BACKGROUND[3] = {0.0f, 0.0f, 0.0f};
constexpr float LABEL_COLOUR[3] = {1.0f, 0.95f, 0.6f};
constexpr int LABEL_SCALE = 2;
constexpr int LABEL_MARGIN = 3;

// Rounds up for a of 0 or more and b above 0: 61 frames in groups of 30 give (61 + 29) / 30 = 3,
// and a = 0 gives 0.
int CeilDiv(int a, int b) { return (a + b - 1) / b; }

// Premultiplied average of the frame's pixels in [x0, x1) x [y0, y1): red, green, blue, alpha.
template <typename Traits>
void AverageBox(const PF_LayerDef& world, int x0, int x1, int y0, int y1, float out[4])
{
    double sum[4] = {0, 0, 0, 0};
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            PixelValue p = ReadPixel<Traits>(PixelAddress<Traits>(world, x, y));
            // Clamping comes before the weighting, so an overbright float pixel counts as plain
            // white and cannot spill over its neighbours. Weighting by alpha keeps the colour of
            // transparent pixels out of the average.
            float a = std::clamp(p.a, 0.0f, 1.0f);
            sum[0] += std::clamp(p.r, 0.0f, 1.0f) * a;
            sum[1] += std::clamp(p.g, 0.0f, 1.0f) * a;
            sum[2] += std::clamp(p.b, 0.0f, 1.0f) * a;
            sum[3] += a;
        }
    // The box must hold at least one pixel or this divides by zero; DrawThumbnail sees to that.
    double n = (double)(x1 - x0) * (double)(y1 - y0);
    for (int c = 0; c < 4; ++c) out[c] = (float)(sum[c] / n);
}

// Each thumbnail pixel averages its own box of frame pixels. A box ends where the next begins, so
// no frame pixel is skipped: at 1920 to 240 wide, column 5 covers x 40 to 47. The cell must lie
// wholly inside the image, since nothing is clipped here.
template <typename Traits>
void DrawThumbnail(RgbImage& image, int left, int top, const ContactSheetLayout& layout, const PF_LayerDef& world)
{
    for (int ty = 0; ty < layout.cellHeight; ++ty) {
        // The product is taken in 64 bits because row times height can pass the range of int.
        int y0 = (int)((int64_t)ty * world.height / layout.cellHeight);
        int y1 = std::max(y0 + 1, (int)((int64_t)(ty + 1) * world.height / layout.cellHeight));
        for (int tx = 0; tx < layout.cellWidth; ++tx) {
            int x0 = (int)((int64_t)tx * world.width / layout.cellWidth);
            int x1 = std::max(x0 + 1, (int)((int64_t)(tx + 1) * world.width / layout.cellWidth));
            float rgba[4];
            AverageBox<Traits>(world, x0, x1, y0, y1, rgba);
            float* p = &image.rgb[((size_t)(top + ty) * (size_t)image.width + (size_t)(left + tx)) * 3];
            // The average is already multiplied by alpha, so only the background is scaled. Pure
            // red at alpha 0.5 gives 0.5 + 0.09 x 0.5 = 0.545 in the red channel.
            for (int c = 0; c < 3; ++c) p[c] = rgba[c] + CELL_BACKGROUND[c] * (1.0f - rgba[3]);
        }
    }
}

// Clips to the image, so a rectangle partly outside it is cut off and one wholly outside draws
// nothing.
void FillRect(RgbImage& image, int x0, int y0, int w, int h, const float colour[3])
{
    for (int y = std::max(0, y0); y < std::min(image.height, y0 + h); ++y)
        for (int x = std::max(0, x0); x < std::min(image.width, x0 + w); ++x)
            std::copy(colour, colour + 3, &image.rgb[((size_t)y * (size_t)image.width + (size_t)x) * 3]);
}

// The box grows with the number's width and stands on bottom, its lower left corner in the cell's.
void DrawLabel(RgbImage& image, int left, int bottom, int frame)
{
    int w = NumberWidth(frame, LABEL_SCALE) + 2 * LABEL_MARGIN;
    int h = FONT_GLYPH_HEIGHT * LABEL_SCALE + 2 * LABEL_MARGIN;
    FillRect(image, left, bottom - h, w, h, LABEL_BACKGROUND);
    DrawNumber(image, left + LABEL_MARGIN, bottom - h + LABEL_MARGIN, frame, LABEL_SCALE, LABEL_COLOUR);
}

// Where the frame comes in the sheet's list, or -1.
int PlaceInList(const ContactSheet& sheet, int frame)
{
    // The binary search relies on the list being ascending; StartContactSheet stores it as given,
    // without sorting.
    auto found = std::lower_bound(sheet.frames.begin(), sheet.frames.end(), frame);
    return found != sheet.frames.end() && *found == frame ? (int)(found - sheet.frames.begin()) : -1;
}

}  // namespace

ContactSheetLayout LayoutContactSheet(int frameCount, int frameWidth, int frameHeight)
{
    ContactSheetLayout layout{};
    // With 61 frames the step is 3, which shows 21 frames in ceil(sqrt(21)) = 5 columns and 5
    // rows. An empty list still gets step 1 and one empty cell, so later divisions by step and
    // columns hold.
    layout.step = std::max(1, CeilDiv(frameCount, SHEET_MAX_FRAMES));
    layout.count = CeilDiv(frameCount, layout.step);
    layout.columns = std::max(1, (int)std::ceil(std::sqrt((double)layout.count)));
    layout.rows = std::max(1, CeilDiv(layout.count, layout.columns));
    // Small frames are not enlarged. The height follows the frame's shape, 1920 x 1080 becoming
    // 240 x 135, and is at least 1 for very flat frames. frameWidth must not be 0.
    layout.cellWidth = std::min(frameWidth, SHEET_THUMB_WIDTH);
    layout.cellHeight = std::max(1, (int)std::lround((double)layout.cellWidth * frameHeight / frameWidth));
    // One gap follows each column and one more precedes the first: 5 columns of 240 make 5 x 248 +
    // 8 = 1248.
    layout.width = layout.columns * (layout.cellWidth + SHEET_GAP) + SHEET_GAP;
    layout.height = layout.rows * (layout.cellHeight + SHEET_GAP) + SHEET_GAP;
    return layout;
}

ContactSheet StartContactSheet(const std::vector<int>& frames, int frameWidth, int frameHeight)
{
    ContactSheet sheet{LayoutContactSheet((int)frames.size(), frameWidth, frameHeight), frames, frameWidth, frameHeight,
                       {}};
    sheet.image.width = sheet.layout.width;
    sheet.image.height = sheet.layout.height;
    sheet.image.rgb.resize((size_t)sheet.image.width * (size_t)sheet.image.height * 3);
    // Gaps and cells without a frame keep this colour, as thumbnails paint only their own area.
    FillRect(sheet.image, 0, 0, sheet.image.width, sheet.image.height, SHEET_BACKGROUND);
    return sheet;
}

bool ContactSheetWants(const ContactSheet& sheet, int frame)
{
    const int index = PlaceInList(sheet, frame);
    // The step counts places in the list, not frame numbers: with frames 0, 10, 20, 30 and step 2,
    // frames 0 and 20 are wanted.
    return index >= 0 && index % sheet.layout.step == 0;
}

void AddToContactSheet(ContactSheet& sheet, int frame, const PF_LayerDef& world, PF_PixelFormat format)
{
    // Checked before anything is drawn, because an unlisted frame has no cell and the cell's shape
    // was worked out from the stored frame size.
    if (!ContactSheetWants(sheet, frame) || world.width != sheet.frameWidth || world.height != sheet.frameHeight)
        throw std::logic_error("frame " + std::to_string(frame) + " does not belong on this contact sheet");
    const ContactSheetLayout& layout = sheet.layout;
    // Cells fill row by row. With step 3 and 5 columns, place 18 is cell 6, so column 1 of row 1,
    // at left 8 + 248 = 256.
    int index = PlaceInList(sheet, frame) / layout.step;
    int left = SHEET_GAP + (index % layout.columns) * (layout.cellWidth + SHEET_GAP);
    int top = SHEET_GAP + (index / layout.columns) * (layout.cellHeight + SHEET_GAP);
    DispatchPixelFormat(format, [&](auto traits) {
        DrawThumbnail<decltype(traits)>(sheet.image, left, top, layout, world);
    });
    // Drawn after the thumbnail, which would otherwise cover it.
    DrawLabel(sheet.image, left, top + layout.cellHeight, frame);
}

void CheckContactSheetPath(const std::string& path)
{
    if (LowerExtension(path) != ".png") throw std::invalid_argument("bad contact sheet '" + path + "': expected a .png file");
}

void WriteContactSheet(const ContactSheet& sheet, const std::string& path)
{
    CheckContactSheetPath(path);
    std::vector<uint8_t> bytes(sheet.image.rgb.size());
    // Rounds to the nearest byte, so 0.5 becomes 127.5 and then 128.
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = (uint8_t)std::lround(std::clamp(sheet.image.rgb[i], 0.0f, 1.0f) * 255.0f);
    OIIO::ImageSpec spec(sheet.image.width, sheet.image.height, 3, OIIO::TypeDesc::UINT8);
    WriteImageAtomically(path, spec, bytes.data());
}

}  // namespace hostapp
