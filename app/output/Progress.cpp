// Progress of a multi-frame render on a terminal.
#include "app/output/Progress.h"
#include <cmath>
#include <unistd.h>

namespace hostapp {

namespace {

constexpr int PROGRESS_BAR_WIDTH = 30;

std::string FormatDuration(double seconds)
{
    // The rounded value picks the minutes form, so 59.6 prints as "1 min 00 s" and not "60 s".
    long s = std::lround(seconds);
    char text[32];
    if (s >= 60)
        std::snprintf(text, sizeof text, "%ld min %02ld s", s / 60, s % 60);
    else if (seconds >= 10.0)
        std::snprintf(text, sizeof text, "%ld s", s);
    else
        std::snprintf(text, sizeof text, "%.1f s", seconds);
    return text;
}

}  // namespace

Progress StartProgress(int total, bool quiet, FILE* stream)
{
    bool shown = total > 1 && !quiet && isatty(fileno(stream));
    return Progress{shown, total, std::chrono::steady_clock::now(), stream};
}

std::string FormatProgress(int done, int total, double elapsedSeconds, int barWidth)
{
    // Widened before multiplying so that large frame counts do not overflow; 12 of 90 at width 30
    // fills 4. done must lie within 0 to total, as the rest of the bar is sized by subtraction.
    int filled = total > 0 ? (int)((long long)done * barWidth / total) : barWidth;
    std::string bar(filled, '#');
    bar.append(barWidth - filled, '.');
    std::string line = "frame " + std::to_string(done) + "/" + std::to_string(total) + " [" + bar + "]";
    // Before the first frame is done there is no average to give, and dividing by done would fail.
    if (done > 0) {
        double perFrame = elapsedSeconds / done;
        char timing[32];
        std::snprintf(timing, sizeof timing, "  %.2f s/frame", perFrame);
        line += timing;
        // Assumes the remaining frames take the average time so far: 12 of 90 frames in 4.8 s is
        // 0.4 s each, so 78 more print as "31 s left".
        line += "  " + FormatDuration(perFrame * (total - done)) + " left";
    }
    return line;
}

void ReportProgress(const Progress& progress, int done)
{
    if (!progress.shown) return;
    double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - progress.start).count();
    // \r and clear-to-end-of-line rewrite the one line in place.
    std::fprintf(progress.stream, "\r%s\033[K", FormatProgress(done, progress.total, elapsed, PROGRESS_BAR_WIDTH).c_str());
    // The line has no newline yet, so a buffered stream could hold it back.
    std::fflush(progress.stream);
}

void FinishProgress(const Progress& progress)
{
    if (progress.shown) std::fputc('\n', progress.stream);
}

}  // namespace hostapp
