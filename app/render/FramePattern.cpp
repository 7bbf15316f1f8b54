// Output names with a frame number in them, and the --frames range.
#include "app/render/FramePattern.h"
#include <cctype>
#include <charconv>
#include <stdexcept>

namespace {

struct Placeholder {
    size_t start = std::string::npos, length = 0;
    int width = 0;
};

// Finds the first placeholder: "%d", "%0Nd" (N one or two digits) or a run of '#'.
Placeholder FindPlaceholder(const std::string& p)
{
    for (size_t i = 0; i < p.size(); ++i) {
        if (p[i] == '#') {
            size_t j = i;
            while (j < p.size() && p[j] == '#') ++j;
            return {i, j - i, (int)(j - i)};
        }
        if (p[i] != '%') continue;
        size_t j = i + 1;
        if (j < p.size() && p[j] == '0') ++j;
        size_t digits = j;
        while (j < p.size() && std::isdigit((unsigned char)p[j]) && j - digits < 2) ++j;
        if (j < p.size() && p[j] == 'd') {
            int width = 0;
            std::from_chars(p.data() + digits, p.data() + j, width);
            return {i, j + 1 - i, width};
        }
    }
    return {};
}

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

bool HasFramePlaceholder(const std::string& pattern)
{
    return FindPlaceholder(pattern).start != std::string::npos;
}

std::string FramePath(const std::string& pattern, int frame)
{
    Placeholder ph = FindPlaceholder(pattern);
    if (ph.start == std::string::npos) return pattern;
    std::string number = std::to_string(frame);
    if ((int)number.size() < ph.width) number.insert(0, (size_t)ph.width - number.size(), '0');
    return pattern.substr(0, ph.start) + number + pattern.substr(ph.start + ph.length);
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
