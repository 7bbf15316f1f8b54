/*
 * Checks the contact sheet first as plain arithmetic on its layout, then as a picture that is
 * filled, written to a PNG and read back. A sheet is started with its frame numbers and their
 * size, receives the frames one by one and is written last; its layout tells the test where to
 * probe.
 */
#include <gtest/gtest.h>
#include <filesystem>
#include <OpenImageIO/imageio.h>
#include "app/output/ContactSheet.h"
#include "app/output/OutputWorld.h"

using namespace hostapp;

TEST(ContactSheet, GridHoldsEveryKthFrameInANearSquareGrid)
{
    struct Case {
        int frames, width, height;
        int step, count, columns, rows, cellWidth, cellHeight;
    };
    // With 31 frames and a step of 2 the frames kept are 0, 2 and so on to 30, which makes 16. A
    // width of 1920 shrinks to 240 and the height by the same factor, 1080 to 135; a frame 240
    // wide keeps its height of 1000.
    const Case cases[] = {
        {90, 960, 540, 3, 30, 6, 5, 240, 135},  // the demo: every third frame
        {1, 100, 50, 1, 1, 1, 1, 100, 50},      // smaller than a thumbnail: kept at its size
        {31, 1920, 1080, 2, 16, 4, 4, 240, 135},
        {7, 480, 270, 1, 7, 3, 3, 240, 135},
        {3, 240, 1000, 1, 3, 2, 2, 240, 1000},
    };
    for (const Case& c : cases) {
        ContactSheetLayout l = LayoutContactSheet(c.frames, c.width, c.height);
        SCOPED_TRACE(std::to_string(c.frames) + " frames");
        EXPECT_EQ(l.step, c.step);
        EXPECT_EQ(l.count, c.count);
        EXPECT_EQ(l.columns, c.columns);
        EXPECT_EQ(l.rows, c.rows);
        EXPECT_EQ(l.cellWidth, c.cellWidth);
        EXPECT_EQ(l.cellHeight, c.cellHeight);
        // Each column brings one gap and a last one closes the edge.
        EXPECT_EQ(l.width, c.columns * (c.cellWidth + SHEET_GAP) + SHEET_GAP);
        EXPECT_EQ(l.height, c.rows * (c.cellHeight + SHEET_GAP) + SHEET_GAP);
        EXPECT_LE(l.count, SHEET_MAX_FRAMES);
        EXPECT_GE(l.columns * l.rows, l.count);
    }
}

TEST(ContactSheet, ThumbnailsShowTheFramesWithTheirNumbers)
{
    ContactSheet sheet = StartContactSheet({10, 11, 12, 13}, 40, 20);
    ASSERT_EQ(sheet.layout.columns, 2);
    OutputWorld frame = MakeOutputWorld(40, 20, PF_PixelFormat_ARGB32);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x) {
            // Rows are stepped by rowbytes, which may exceed 40 pixels of 4 bytes. Alpha comes
            // first.
            uint8_t* p = static_cast<uint8_t*>(frame.world.data) + y * frame.world.rowbytes + x * 4;
            p[0] = 255, p[1] = 255, p[2] = 0, p[3] = 0;  // opaque red
        }
    for (int f = 10; f <= 13; ++f) AddToContactSheet(sheet, f, frame.world, frame.format);

    std::string path = (std::filesystem::temp_directory_path() / "morvix_contact_sheet_test.png").string();
    WriteContactSheet(sheet, path);
    auto in = OIIO::ImageInput::open(path);
    ASSERT_TRUE(in);
    EXPECT_EQ(in->spec().width, sheet.layout.width);
    EXPECT_EQ(in->spec().height, sheet.layout.height);
    std::vector<uint8_t> rgb((size_t)in->spec().width * in->spec().height * 3);
    in->read_image(0, 0, 0, 3, OIIO::TypeDesc::UINT8, rgb.data());
    in.reset();
    std::filesystem::remove(path);
    auto at = [&](int x, int y) { return &rgb[((size_t)y * sheet.layout.width + x) * 3]; };

    // The second cell's top-right corner is the frame's red; the gap between cells is not.
    const uint8_t* red = at(2 * SHEET_GAP + 2 * 40 - 2, SHEET_GAP + 1);
    EXPECT_EQ(red[0], 255);
    EXPECT_EQ(red[1], 0);
    EXPECT_LT(at(SHEET_GAP + 40 + 2, SHEET_GAP + 5)[0], 40);
    // The label "13" sits in the last cell's bottom-left corner: some of its pixels are bright yellow.
    int bright = 0;
    // Red has no green in it, so a green value above 200 must come from the label.
    int left = 2 * SHEET_GAP + 40, bottom = 2 * SHEET_GAP + 2 * 20;
    for (int y = bottom - 16; y < bottom; ++y)
        for (int x = left; x < left + 20; ++x) bright += at(x, y)[1] > 200;
    EXPECT_GT(bright, 10);
    EXPECT_THROW(WriteContactSheet(sheet, "sheet.exr"), std::invalid_argument);
}
