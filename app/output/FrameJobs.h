// Frames rendered several at once: each render thread sends PF_Cmd_RENDER for the frames it
// takes, as a host with threaded rendering does, and the frames are handed back in order.
#pragma once
#include <cstddef>
#include <functional>
#include <vector>
#include "app/output/OutputWorld.h"

namespace hostapp {

struct FrameJobs {
    int jobs = 1;           // frames rendered at once
    int threadsPerJob = 1;  // the parallel workers each of them may use
};

// How many frames to render at once when --jobs is not given (jobs 0), and each one's share
// of the threads: small frames cannot keep many workers busy, so several run side by side. A
// frame gets a worker for every FRAME_PIXELS_PER_THREAD pixels, at least one; the threads left
// over go to more frames at once, never more than there are frames.
FrameJobs ChooseFrameJobs(int outputPixels, int frames, int threads, int jobs);
constexpr int FRAME_PIXELS_PER_THREAD = 262144;

// Renders frames with render(frame), jobs.jobs at a time, and calls take(i, output) on the
// calling thread for each frames[i] in order, as soon as it and those before it are done;
// finished(count) is called there too whenever more frames are done. Frames after a failed one
// are not started; those before it are still taken, then its failure is thrown. A failure in
// take stops the render threads and is thrown.
void RenderInOrder(const std::vector<int>& frames, const FrameJobs& jobs, const std::function<OutputWorld(int)>& render,
                   const std::function<void(size_t i, const OutputWorld& output)>& take,
                   const std::function<void(int finished)>& finished);

}  // namespace hostapp
