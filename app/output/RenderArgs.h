// The render command's --frames value.
#pragma once
#include <string>

namespace hostapp {

struct FrameRange {
    int first, last;  // inclusive
};

// "A-B" or "N": throws std::invalid_argument naming the text and the expected form.
FrameRange ParseFrameRange(const std::string& text);

}  // namespace hostapp
