// The render command's --frames and --downsample values.
#pragma once
#include <string>
#include "app/project/LayerBuffer.h"

struct FrameRange {
    int first, last;  // inclusive
};

// "A-B" or "N": throws std::invalid_argument naming the text and the expected form.
FrameRange ParseFrameRange(const std::string& text);
// "N" or "X,Y", whole factors from 1 to 64: throws std::invalid_argument naming the text.
Downsample ParseDownsample(const std::string& text);
