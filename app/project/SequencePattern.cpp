/*
 * Splits a file name pattern at its one frame-number conversion and later joins the parts around a
 * number. ParseSequencePattern copies characters into the prefix until it meets the conversion,
 * then into the suffix; SequenceFileName pads the digits between them.
 */
#include "app/project/SequencePattern.h"
#include <cctype>
#include <stdexcept>

namespace hostapp {

std::optional<SequencePattern> ParseSequencePattern(const std::string& text)
{
    SequencePattern pattern;
    bool found = false;
    std::string* out = &pattern.prefix;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            *out += text[i];
            continue;
        }
        if (i + 1 < text.size() && text[i + 1] == '%') {
            *out += '%';
            ++i;
            continue;
        }
        size_t j = i + 1;
        const bool zero = j < text.size() && text[j] == '0';
        if (zero) ++j;
        // For %04d this reads zero padding and width 4; stopping once the width reaches 1000 keeps
        // a long run of digits from overflowing it.
        int width = 0;
        while (j < text.size() && std::isdigit((unsigned char)text[j]) && width < 1000) width = width * 10 + (text[j++] - '0');
        if (j >= text.size() || text[j] != 'd')
            throw std::invalid_argument("only %d, %Nd and %0Nd (and %% for a percent sign) may appear in a pattern");
        if (found) throw std::invalid_argument("a pattern holds one frame number, not two");
        found = true;
        pattern.width = width;
        pattern.zeroPad = zero;
        out = &pattern.suffix;
        i = j;
    }
    if (!found) return std::nullopt;
    return pattern;
}

std::string SequenceFileName(const SequencePattern& pattern, long number)
{
    std::string digits = std::to_string(number);
    // Pads, never cuts: with width 4, 7 becomes 0007 or three spaces and 7, while 12345 stays
    // whole.
    if (digits.size() < (size_t)pattern.width)
        digits.insert(0, (size_t)pattern.width - digits.size(), pattern.zeroPad ? '0' : ' ');
    return pattern.prefix + digits + pattern.suffix;
}

}  // namespace hostapp
