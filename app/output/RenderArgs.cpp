// The render command's --frames value.
#include "app/output/RenderArgs.h"
#include <charconv>
#include <stdexcept>

namespace hostapp {

namespace {

// The whole text as a number from low to high, or nothing.
bool ParseWhole(const std::string& text, int low, int high, int& value)
{
    // from_chars takes no leading spaces or plus sign and stops at the first character that does
    // not fit, so end must be compared with the end of the text to reject "12x".
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return !text.empty() && ec == std::errc() && end == text.data() + text.size() && value >= low && value <= high;
}

int FrameNumber(const std::string& text, const std::string& whole)
{
    int value = 0;
    // The upper limit of 2^30 leaves room in an int to add one or to count the frames of a range.
    if (!ParseWhole(text, 0, 1 << 30, value))
        throw std::invalid_argument("bad frame range '" + whole +
                                    "': expected a frame number N or a range A-B of frame numbers >= 0");
    return value;
}

}  // namespace

FrameRange ParseFrameRange(const std::string& text)
{
    size_t dash = text.find('-');
    if (dash == std::string::npos) {
        int frame = FrameNumber(text, text);
        return {frame, frame};
    }
    // Splits at the first dash, so "10-12" gives 10 and 12. "-5" leaves an empty first part and
    // "3-7-9" a second part "7-9"; FrameNumber rejects both, quoting the whole text.
    FrameRange range{FrameNumber(text.substr(0, dash), text), FrameNumber(text.substr(dash + 1), text)};
    // Equal ends are allowed: "5-5" means the same as "5".
    if (range.last < range.first)
        throw std::invalid_argument("bad frame range '" + text + "': the last frame comes before the first");
    return range;
}

}  // namespace hostapp
