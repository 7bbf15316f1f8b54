// The frames a render covers.
#include "app/output/FrameList.h"
#include <algorithm>
#include <charconv>
#include <stdexcept>

namespace hostapp {

namespace {

// Both ends are included; a single frame is a range with equal ends and step 1.
struct FrameStep {
    int first, last, step;
};

std::invalid_argument BadList(const std::string& text)
{
    return std::invalid_argument("bad frame list '" + text +
                                 "': expected frames N, ranges A-B or A-BxS (every S-th frame), separated by commas");
}

int WholeNumber(const std::string& part, const std::string& text)
{
    int value = 0;
    auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), value);
    // The whole part must be digits that fit an int: "12a" stops early, a huge number reports an
    // error, and the second half of "3--5" reads as -5 and is refused.
    if (part.empty() || ec != std::errc() || end != part.data() + part.size() || value < 0) throw BadList(text);
    return value;
}

FrameStep ParseItem(const std::string& item, const std::string& text)
{
    const size_t dash = item.find('-');
    if (dash == std::string::npos) {
        const int frame = WholeNumber(item, text);
        return {frame, frame, 1};
    }
    // The x is looked for only after the dash, so "5x2" is read as one number and refused. In
    // "0-99x10" the pieces are 0, 99 and 10.
    const size_t by = item.find('x', dash);
    FrameStep range{WholeNumber(item.substr(0, dash), text),
                    WholeNumber(item.substr(dash + 1, by == std::string::npos ? std::string::npos : by - dash - 1), text),
                    by == std::string::npos ? 1 : WholeNumber(item.substr(by + 1), text)};
    if (range.step < 1) throw std::invalid_argument("bad frame list '" + text + "': a step S in A-BxS is 1 or more");
    if (range.last < range.first)
        throw std::invalid_argument("bad frame list '" + text + "': in '" + item + "' the last frame comes before the first");
    return range;
}

// Empty text, a doubled comma or a trailing one yields an empty item, which WholeNumber refuses.
std::vector<FrameStep> ParseItems(const std::string& text)
{
    std::vector<FrameStep> items;
    size_t start = 0;
    while (true) {
        const size_t comma = text.find(',', start);
        items.push_back(ParseItem(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start), text));
        if (comma == std::string::npos) return items;
        start = comma + 1;
    }
}

}  // namespace

std::vector<int> ParseFrameList(const std::string& text, int frameCount)
{
    const std::vector<FrameStep> items = ParseItems(text);
    // Checking the last frame is enough, since ParseItem made sure that the first is not after it.
    // The written end counts even if the step misses it: "0-99x10" needs 100 frames although it
    // stops at 90.
    for (const FrameStep& item : items)
        if (item.last >= frameCount)
            throw std::invalid_argument("frame " + std::to_string(item.last) + " is outside the composition's frames 0-" +
                                        std::to_string(frameCount - 1));
    std::vector<int> frames;
    for (const FrameStep& item : items)
        for (int frame = item.first; frame <= item.last; frame += item.step) frames.push_back(frame);
    // Sorting puts repeats side by side, as std::unique needs: "4-6,5,0" becomes 0, 4, 5, 6.
    std::sort(frames.begin(), frames.end());
    frames.erase(std::unique(frames.begin(), frames.end()), frames.end());
    return frames;
}

}  // namespace hostapp
