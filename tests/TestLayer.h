// A layer buffer of any pixel depth whose rows are wider than its pixels, so a wrong stride shows.
#pragma once
#include <vector>
#include "AE_Effect.h"
#include "params/LayerView.h"
#include "raster/PixelTraits.h"

struct TestLayer {
    PF_LayerDef def{};
    PF_PixelFormat format = PF_PixelFormat_ARGB32;
    std::vector<unsigned char> bytes;

    TestLayer(PF_PixelFormat pixelFormat, int width, int height) : format(pixelFormat)
    {
        // Four channels of 4, 2 or 1 bytes; a format other than the two named here counts as 8
        // bits per channel.
        const int pixelBytes = format == PF_PixelFormat_ARGB128 ? 16 : format == PF_PixelFormat_ARGB64 ? 8 : 4;
        def.width = width;
        def.height = height;
        // A row of 10 pixels at 4 bytes takes 64 bytes instead of 40.
        def.rowbytes = width * pixelBytes + 24;
        bytes.assign((size_t)def.rowbytes * (size_t)height, 0);
        def.data = bytes.data();
    }
    // def.data points into this object's own bytes; a member-by-member copy would still point into
    // the buffer of the layer it was copied from.
    TestLayer(const TestLayer&) = delete;

    LayerView View() const { return ViewOfLayer(def, format); }

    void Set(int x, int y, const PixelValue& v)
    {
        // The format is known at run time, the traits at compile time, so the lambda is
        // instantiated for the pixel types and the dispatch picks one.
        DispatchPixelFormat(format, [&](auto traits) {
            using Traits = decltype(traits);
            WritePixel<Traits>(PixelAddress<Traits>(def, x, y), v);
        });
    }
    void Fill(const PixelValue& v)
    {
        for (int y = 0; y < def.height; ++y)
            for (int x = 0; x < def.width; ++x) Set(x, y, v);
    }
};

constexpr LayerView NO_LAYER = NoLayer(PF_PixelFormat_ARGB32);
