/*
 * Checks that frames are averaged in premultiplied form and laid over a background colour
 * correctly at the host's depths. OnePixel and PixelOf move a single straight pixel into and out
 * of a world. Between them a test adds frames to a PremultipliedFrame, then scales it or lays it
 * over a colour, and turns it back with WriteStraight last, once the sums are complete.
 */
#include <gtest/gtest.h>
#include <stdexcept>
#include "app/output/PremultipliedFrame.h"
#include "app/project/FrameCall.h"
#include "app/output/OutputWorld.h"
#include "raster/PixelTraits.h"

using namespace hostapp;

namespace {

// A one-pixel world of the depth holding the straight pixel (alpha, red, green, blue).
OutputWorld OnePixel(int depth, PixelValue value)
{
    OutputWorld out = MakeOutputWorld(1, 1, PixelFormatForDepth(depth));
    DispatchPixelFormat(out.format, [&](auto traits) {
        using Traits = decltype(traits);
        WritePixel<Traits>(PixelAddress<Traits>(out.world, 0, 0), value);
    });
    return out;
}

PixelValue PixelOf(const OutputWorld& out)
{
    PixelValue value{};
    DispatchPixelFormat(out.format, [&](auto traits) {
        using Traits = decltype(traits);
        value = ReadPixel<Traits>(PixelAddress<Traits>(out.world, 0, 0));
    });
    return value;
}

}  // namespace

// Opaque red averaged with transparent green stays red at half cover: the transparent frame's
// colour must not bleed in, as it would in a straight average.
TEST(PremultipliedFrame, AveragesByCoverageAndRoundsOnce)
{
    for (int depth : {8, 16, 32}) {
        OutputWorld red = OnePixel(depth, {1, 1, 0, 0}), green = OnePixel(depth, {0, 0, 1, 0});
        PremultipliedFrame sum;
        AddPremultiplied(sum, red.world, red.format);
        AddPremultiplied(sum, green.world, green.format);
        // Premultiplied, red adds (1, 1, 0, 0) and the transparent green adds nothing. Half the
        // sum is (0.5, 0.5, 0, 0), and dividing by alpha gives a red of 1 again.
        ScaleFrame(sum, 0.5f);
        OutputWorld out = MakeOutputWorld(1, 1, red.format);
        WriteStraight(sum, out.world, out.format);
        const PixelValue p = PixelOf(out);
        // At 8 bits an alpha of 0.5 falls between two steps, 127.5 of 255, so a difference of one
        // step of the depth is allowed.
        const float step = depth == 8 ? 1.0f / 255 : depth == 16 ? 1.0f / 32768 : 1e-6f;
        EXPECT_NEAR(p.a, 0.5f, step) << depth;
        EXPECT_EQ(p.r, 1.0f) << depth;
        EXPECT_EQ(p.g, 0.0f) << depth;
        EXPECT_TRUE(OutputWorldFaults(out).empty()) << depth;
    }
    // The first frame added fixes the size of the sum; one of another size is then refused.
    OutputWorld eight = MakeOutputWorld(1, 1, PF_PixelFormat_ARGB32), wider = MakeOutputWorld(2, 1, PF_PixelFormat_ARGB32);
    PremultipliedFrame sum;
    AddPremultiplied(sum, eight.world, eight.format);
    EXPECT_THROW(AddPremultiplied(sum, wider.world, wider.format), std::logic_error);
}

TEST(PremultipliedFrame, LaysOverTheBackground)
{
    // Half-covered red over blue gives 0.5 of each and full alpha. In 16 bits 0.5 is exactly 16384
    // / 32768, so the checks need no tolerance.
    OutputWorld half = OnePixel(16, {0.5f, 1, 0, 0});
    PremultipliedFrame frame;
    AddPremultiplied(frame, half.world, half.format);
    LayOverBackground(frame, ParseBackground("0,0,1"));
    WriteStraight(frame, half.world, half.format);
    const PixelValue p = PixelOf(half);
    EXPECT_EQ(p.a, 1.0f);
    EXPECT_EQ(p.r, 0.5f);
    EXPECT_EQ(p.b, 0.5f);

    const Background grey = ParseBackground("0.25,0.5,1");
    EXPECT_EQ(grey.r, 0.25f);
    EXPECT_EQ(grey.g, 0.5f);
    EXPECT_EQ(grey.b, 1.0f);
    // Three numbers from 0 to 1 are required: a wrong count, an empty field, a value out of range,
    // a letter or a space before the comma all throw.
    for (const char* bad : {"", "1,1", "1,1,1,1", "0,0,1.5", "0,-0.1,0", "a,0,0", "0,,0", "0.5 ,0,0"})
        EXPECT_THROW(ParseBackground(bad), std::invalid_argument) << bad;
}
