// The render command's --frames value.
#pragma once
#include <string>

struct FrameRange {
    int first, last;  // inclusive
};

// "A-B" or "N": throws UsageError naming the text and the expected form.
FrameRange ParseFrameRange(const std::string& text);
