#include "params/RecordText.h"
#include <cstdio>
#include "params/RecordCounts.h"

namespace {

// Room kept free at the end of the buffer: printing stops once it is reached.
constexpr std::size_t CURVE_PRINT_RESERVE = 8;
constexpr std::size_t GRADIENT_PRINT_RESERVE = 16;

// Prints value x 100 for each item, comma-separated, in the item format, until the reserve is reached.
// Each write gets only the room that is left; an item too long for it is taken back whole, so a
// value of any size stays inside the buffer and no number is shown cut short.
template <typename ValueOf>
void PrintItems(int count, ValueOf valueOf, const char* format, std::size_t reserve, char* buffer, std::size_t size)
{
    if (size == 0) return;
    buffer[0] = '\0';
    std::size_t at = 0;
    for (int i = 0; i < count; ++i) {
        if (at + reserve >= size) break;
        const int written = std::snprintf(buffer + at, size - at, format, i == 0 ? "" : ",", valueOf(i) * 100.0f);
        if (written < 0 || (std::size_t)written >= size - at) {
            buffer[at] = '\0';
            break;
        }
        at += (std::size_t)written;
    }
}

}  // namespace

void PrintCurve(const CurveRecord& curve, char* buffer, std::size_t size)
{
    PrintItems(CurvePointCount(curve), [&](int i) { return curve.y[i]; }, "%s%.0f", CURVE_PRINT_RESERVE, buffer,
               size);
}

void PrintGradient(const GradientRecord& gradient, char* buffer, std::size_t size)
{
    PrintItems(GradientStopCount(gradient), [&](int i) { return gradient.stops[i].position; }, "%s%.0f%%",
               GRADIENT_PRINT_RESERVE, buffer, size);
}
