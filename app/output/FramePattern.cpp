// Output names with a frame number in them.
#include "app/output/FramePattern.h"
#include <stdexcept>

namespace hostapp {

std::optional<SequencePattern> ParseOutputPattern(const std::string& text)
{
    size_t hashes = text.find('#');
    if (hashes == std::string::npos) return ParseSequencePattern(text);
    // Only the first run counts: "shot_###.png" splits into "shot_", ".png" and 3 digits, and any
    // later '#' stays in the suffix. A '%' beside a '#' is kept as plain text, as
    // ParseSequencePattern is not called.
    size_t end = text.find_first_not_of('#', hashes);
    if (end == std::string::npos) end = text.size();
    return SequencePattern{text.substr(0, hashes), text.substr(end), (int)(end - hashes), true};
}

std::string FramePath(const std::string& pattern, int frame)
{
    std::optional<SequencePattern> parsed = ParseOutputPattern(pattern);
    return parsed ? SequenceFileName(*parsed, frame) : pattern;
}

}  // namespace hostapp
