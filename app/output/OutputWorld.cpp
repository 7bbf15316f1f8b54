// The output world the host hands the effect for a render.
#include "app/output/OutputWorld.h"
#include "app/project/LayerBuffer.h"
#include <cmath>
#include <cstring>
#include <limits>

namespace hostapp {

namespace {

const unsigned char* RowStart(const OutputWorld& output, int y)
{
    return static_cast<const unsigned char*>(output.world.data) + (size_t)y * (size_t)output.world.rowbytes;
}

// bad decides for a single channel, so the result counts channels and not pixels: one untouched
// pixel adds four. Padding is left out, as the loop ends at width x 4.
template <typename Channel, typename Bad>
long CountBadChannels(const OutputWorld& output, Bad bad)
{
    long count = 0;
    for (int y = 0; y < output.world.height; ++y) {
        const Channel* row = reinterpret_cast<const Channel*>(RowStart(output, y));
        for (long i = 0; i < (long)output.world.width * 4; ++i) count += bad(row[i]) ? 1 : 0;
    }
    return count;
}

long CountChangedPadding(const OutputWorld& output)
{
    long count = 0;
    // Pixels end here in every row; from this byte up to rowbytes each one must still be the
    // sentinel.
    size_t used = (size_t)output.world.width * (size_t)BytesPerPixel(output.format);
    for (int y = 0; y < output.world.height; ++y) {
        const unsigned char* row = RowStart(output, y);
        for (size_t i = used; i < (size_t)output.world.rowbytes; ++i) count += row[i] != OUTPUT_SENTINEL_BYTE;
    }
    return count;
}

}  // namespace

OutputWorld MakeOutputWorld(int width, int height, PF_PixelFormat format)
{
    OutputWorld output;
    output.format = format;
    // A row of 100 pixels of 4 bytes takes 400 + 48 = 448 bytes, so an effect that steps by width
    // instead of rowbytes lands in the wrong place.
    A_long rowbytes = width * BytesPerPixel(format) + OUTPUT_ROW_PADDING;
    // Rounds the byte count up to whole floats, so the last row is never cut short.
    output.storage.resize(((size_t)rowbytes * (size_t)height + sizeof(float) - 1) / sizeof(float));
    std::memset(output.storage.data(), OUTPUT_SENTINEL_BYTE, output.storage.size() * sizeof(float));
    // This points into the vector's own memory. Moving the OutputWorld keeps it valid, but a copy
    // would still point at the storage of the original.
    output.world.data = output.storage.data();
    output.world.rowbytes = rowbytes;
    output.world.width = width;
    output.world.height = height;
    output.world.extent_hint = PF_Rect{0, 0, width, height};
    output.world.pix_aspect_ratio = PF_RationalScale{1, 1};
    // The sentinel bytes read as a float are an ordinary finite number, so float channels need NaN
    // to be told apart from written ones. Only the pixels are filled; the padding keeps its
    // sentinel for CountChangedPadding.
    if (format == PF_PixelFormat_ARGB128)
        for (int y = 0; y < height; ++y) {
            float* row = reinterpret_cast<float*>(static_cast<unsigned char*>(output.world.data) + (size_t)y * rowbytes);
            std::fill(row, row + (size_t)width * 4, std::numeric_limits<float>::quiet_NaN());
        }
    return output;
}

std::vector<std::string> OutputWorldFaults(const OutputWorld& output)
{
    std::vector<std::string> faults;
    // Stays zero for 8-bit worlds, where the sentinel is also a legitimate channel value.
    long unwritten = 0;
    if (output.format == PF_PixelFormat_ARGB128)
        unwritten = CountBadChannels<float>(output, [](float v) { return std::isnan(v); });
    else if (output.format == PF_PixelFormat_ARGB64)
        unwritten = CountBadChannels<uint16_t>(output, [](uint16_t v) { return v > PF_MAX_CHAN16; });
    if (unwritten > 0)
        faults.push_back(std::to_string(unwritten) + " output channels were left unwritten or invalid");
    long padding = CountChangedPadding(output);
    if (padding > 0)
        faults.push_back(std::to_string(padding) + " bytes beyond the rows' last pixels were overwritten");
    return faults;
}

}  // namespace hostapp
