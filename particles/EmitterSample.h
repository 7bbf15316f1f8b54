// One visible pixel of an emitter layer, in full-resolution composition pixels, and the list of
// a layer's visible pixels.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>
#include "AE_Effect.h"
#include "particles/UninitialisedAllocator.h"
#include "raster/PixelTraits.h"

struct EmitterSample {
    float x, y;
    float red, green, blue;
    float alpha;  // greater than 0.01
};

// Where a list's layer lies in the frame and at which depth its pixels are stored.
struct SampleLayout {
    PF_PixelFormat format;
    int32_t width;     // a sample's place in the layer is row x width + column
    float offX, offY;  // the layer's offset in the frame, in buffer pixels
    float dsx, dsy;    // the downsample factors, each at least 0.001
};

// A sample as a list keeps it: its place in the layer and its pixel as stored (alpha, red, green,
// blue), a third of the six floats at 8 bits. The list is written once and read by a few picks,
// so what it costs is the memory it fills; the six values are worked out when it is read.
template <typename Traits>
struct PackedSample {
    uint32_t place;
    typename Traits::Channel pixel[4];
};

// The samples of one layer in scan order: rows from the top, columns from the left; a sample
// index refers to this order.
struct EmitterSampleList {
    SampleLayout layout{PF_PixelFormat_ARGB32, 1, 0.0f, 0.0f, 1.0f, 1.0f};
    size_t count = 0;
    std::vector<unsigned char, UninitialisedAllocator<unsigned char>> records;  // count packed samples

    size_t size() const { return count; }
    bool empty() const { return count == 0; }
    const unsigned char* data() const { return records.data(); }
    EmitterSample operator[](size_t index) const;
};

// Bytes of one packed sample at the given depth.
inline size_t PackedSampleBytes(PF_PixelFormat format)
{
    size_t bytes = 0;
    DispatchPixelFormat(format, [&](auto traits) { bytes = sizeof(PackedSample<decltype(traits)>); });
    return bytes;
}

// Where the sample's record lies, to fetch ahead of reading it.
inline const void* SampleRecord(const EmitterSampleList& list, size_t index)
{
    return list.records.data() + index * PackedSampleBytes(list.layout.format);
}

// The sample of the pixel at column and row of a layer laid out as given.
template <typename Traits>
EmitterSample SampleOfPixel(const SampleLayout& layout, int32_t column, int32_t row,
                            const typename Traits::Channel* pixel)
{
    const PixelValue v = ReadPixel<Traits>(pixel);
    return EmitterSample{((float)column + layout.offX) / layout.dsx, ((float)row + layout.offY) / layout.dsy,
                         v.r, v.g, v.b, v.a};
}

template <typename Traits>
EmitterSample UnpackSample(const SampleLayout& layout, const PackedSample<Traits>& s)
{
    const uint32_t width = (uint32_t)layout.width;
    return SampleOfPixel<Traits>(layout, (int32_t)(s.place % width), (int32_t)(s.place / width), s.pixel);
}

inline EmitterSample EmitterSampleList::operator[](size_t index) const
{
    EmitterSample sample{};
    DispatchPixelFormat(layout.format, [&](auto traits) {
        using Traits = decltype(traits);
        sample = UnpackSample<Traits>(layout, reinterpret_cast<const PackedSample<Traits>*>(records.data())[index]);
    });
    return sample;
}
