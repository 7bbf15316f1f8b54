// The output world the host hands the effect for a render: rows wider than the pixels and
// every byte preset to a sentinel, so stride mistakes and unwritten pixels show.
#pragma once
#include <string>
#include <vector>
#include "AE_Effect.h"

namespace hostapp {

struct OutputWorld {
    PF_LayerDef world{};  // data points into storage
    PF_PixelFormat format = PF_PixelFormat_ARGB32;
    std::vector<float> storage;  // float elements keep every row aligned for any depth
};

// Extra bytes at the end of every row, beyond width x pixel size.
constexpr int OUTPUT_ROW_PADDING = 48;
// The byte every padding byte and every 8-bit or 16-bit channel starts as. 16-bit channels
// then read 0xA5A5, above the largest value 32768, so an unwritten one is detectable.
constexpr unsigned char OUTPUT_SENTINEL_BYTE = 0xA5;

// Float channels start as NaN, integer channels and the row padding as the sentinel byte.
OutputWorld MakeOutputWorld(int width, int height, PF_PixelFormat format);
// What the effect left wrong in the world, one sentence each: pixels left unwritten (NaN
// floats, 16-bit values above 32768) and padding bytes beyond a row's last pixel that changed.
// 8-bit pixels have no value that would be invalid, so only their padding is checked.
std::vector<std::string> OutputWorldFaults(const OutputWorld& output);

}  // namespace hostapp
