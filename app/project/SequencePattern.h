// File names of an image sequence from a printf-style pattern ("seq_%04d.png").
#pragma once
#include <optional>
#include <string>

namespace hostapp {

// Only one whole-number conversion (%d, %4d or %04d) and %% escapes are understood; the
// pattern is never handed to printf, so it cannot read or write anything else.
struct SequencePattern {
    std::string prefix;
    std::string suffix;
    int width = 0;      // the least number of digits
    bool zeroPad = false;
};

// Empty when the text has no conversion (a still image). Throws std::invalid_argument
// naming the problem for any other use of %.
std::optional<SequencePattern> ParseSequencePattern(const std::string& text);
// The file name of a frame number (never negative).
std::string SequenceFileName(const SequencePattern& pattern, long number);

}  // namespace hostapp
