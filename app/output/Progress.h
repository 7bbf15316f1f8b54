// Progress of a multi-frame render on a terminal: frame count, a bar, time per frame, time left.
#pragma once
#include <chrono>
#include <cstdio>
#include <string>

namespace hostapp {

struct Progress {
    bool shown;  // false: nothing is printed
    int total;
    std::chrono::steady_clock::time_point start;
    FILE* stream;
};

// Shown only for more than one frame, without --quiet, and when the stream is a terminal.
Progress StartProgress(int total, bool quiet, FILE* stream = stderr);
// One line, e.g. "frame 12/90 [#####.....]  0.41 s/frame  32 s left".
std::string FormatProgress(int done, int total, double elapsedSeconds, int barWidth);
void ReportProgress(const Progress& progress, int done);
// Ends the line the display has been rewriting.
void FinishProgress(const Progress& progress);

}  // namespace hostapp
