// Output names with a frame number in them, and the --frames range.
#pragma once
#include <string>

struct FrameRange {
    int first, last;  // inclusive
};

// True when the pattern holds a frame-number placeholder: %d, %0Nd or a run of '#'.
bool HasFramePlaceholder(const std::string& pattern);
// The pattern with its placeholder replaced by the frame number, zero-padded to the
// placeholder's width; a pattern without one is returned as it is. The pattern is never
// handed to printf, so other '%' signs are kept literally.
std::string FramePath(const std::string& pattern, int frame);
// "A-B" or "N": throws std::invalid_argument naming the text and the expected form.
FrameRange ParseFrameRange(const std::string& text);
