// Output names with a frame number in them, and the --frames range.
#include "app/render/FramePattern.h"
#include <charconv>
#include <stdexcept>

namespace {

// Turns a run of '#' in an output name into a frame number, and parses "N" or "A-B" into an
// inclusive range. FramePath goes through ParseOutputPattern, which leaves names without '#' to
// ParseSequencePattern. ParseFrameRange splits at the first dash, and ParseFrameNumber must
// consume its whole piece, so "-5", "3-" and "3-7-9" all fail.
int ParseFrameNumber(const std::string& text, const std::string& whole)
{
    int value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || value < 0)
        throw std::invalid_argument("bad frame range '" + whole +
                                    "': expected a frame number N or a range A-B of frame numbers >= 0");
    return value;
}

}  // namespace

std::optional<SequencePattern> ParseOutputPattern(const std::string& text)
{
    size_t hashes = text.find('#');
    if (hashes == std::string::npos) return ParseSequencePattern(text);
    size_t end = text.find_first_not_of('#', hashes);
    // A run that ends the text gives npos, which would break both the width and the second substr.
    if (end == std::string::npos) end = text.size();
    // "out_####.png" gives "out_", ".png" and width 4. Only the first run counts; a later '#'
    // stays in the suffix.
    return SequencePattern{text.substr(0, hashes), text.substr(end), (int)(end - hashes), true};
}

std::string FramePath(const std::string& pattern, int frame)
{
    std::optional<SequencePattern> parsed = ParseOutputPattern(pattern);
    return parsed ? SequenceFileName(*parsed, frame) : pattern;
}

FrameRange ParseFrameRange(const std::string& text)
{
    size_t dash = text.find('-');
    if (dash == std::string::npos) {
        int frame = ParseFrameNumber(text, text);
        return {frame, frame};
    }
    FrameRange range{ParseFrameNumber(text.substr(0, dash), text), ParseFrameNumber(text.substr(dash + 1), text)};
    if (range.last < range.first)
        throw std::invalid_argument("bad frame range '" + text + "': the last frame comes before the first");
    return range;
}
