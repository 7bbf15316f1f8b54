#include "app/output/FrameJobs.h"
#include <algorithm>
#include <condition_variable>
#include <exception>
#include <map>
#include <mutex>
#include <thread>
#include <vector>
#include <omp.h>

namespace hostapp {

namespace {

// What the render threads and the writing thread share, under lock.
struct Pipeline {
    std::mutex lock;
    std::condition_variable changed;
    int nextToStart = 0;
    int lastToStart = 0;  // lowered to a failed frame: nothing after it starts
    int nextToTake = 0;
    int finished = 0;
    bool stopping = false;
    std::map<int, OutputWorld> done;
    std::map<int, std::exception_ptr> failed;
};

// Frames rendered but not yet taken are held in memory; a few per job keep every thread busy.
constexpr int FRAMES_AHEAD_PER_JOB = 2;

void RenderThread(Pipeline& p, ProjectSession& session, const RenderOptions& options, int threads, int ahead)
{
    omp_set_num_threads(threads);
    for (;;) {
        int frame = 0;
        {
            std::unique_lock guard(p.lock);
            p.changed.wait(guard, [&] { return p.stopping || p.nextToStart > p.lastToStart || p.nextToStart < p.nextToTake + ahead; });
            if (p.stopping || p.nextToStart > p.lastToStart) return;
            frame = p.nextToStart++;
        }
        std::exception_ptr failure;
        OutputWorld output;
        try {
            output = RenderProjectFrame(session, frame, options);
        } catch (...) {
            failure = std::current_exception();
        }
        std::lock_guard guard(p.lock);
        if (failure) {
            p.failed[frame] = failure;
            p.lastToStart = std::min(p.lastToStart, frame);
        } else {
            p.done[frame] = std::move(output);
        }
        ++p.finished;
        p.changed.notify_all();
    }
}

// Stops and joins the render threads however the writing thread leaves.
struct RenderThreads {
    Pipeline& pipeline;
    std::vector<std::thread> threads;
    ~RenderThreads()
    {
        {
            std::lock_guard guard(pipeline.lock);
            pipeline.stopping = true;
        }
        pipeline.changed.notify_all();
        for (std::thread& thread : threads) thread.join();
    }
};

void RenderOneAtATime(ProjectSession& session, const FrameRange& range, const RenderOptions& options,
                      const std::function<void(int, OutputWorld&)>& take, const std::function<void(int)>& finished)
{
    for (int frame = range.first; frame <= range.last; ++frame) {
        OutputWorld output = RenderProjectFrame(session, frame, options);
        finished(frame - range.first + 1);
        take(frame, output);
    }
}

}  // namespace

FrameJobs ChooseFrameJobs(int outputPixels, int frames, int threads, int jobs)
{
    threads = std::max(1, threads);
    if (jobs < 1) {
        const int perFrame = std::clamp(outputPixels / FRAME_PIXELS_PER_THREAD, 1, threads);
        jobs = threads / perFrame;
    }
    jobs = std::clamp(jobs, 1, std::max(1, std::min(frames, threads)));
    return FrameJobs{jobs, std::max(1, threads / jobs)};
}

void RenderFramesInOrder(ProjectSession& session, const FrameRange& range, const RenderOptions& options,
                         const FrameJobs& jobs, const std::function<void(int, OutputWorld&)>& take,
                         const std::function<void(int)>& finished)
{
    if (jobs.jobs <= 1) {
        omp_set_num_threads(jobs.threadsPerJob);
        RenderOneAtATime(session, range, options, take, finished);
        return;
    }
    Pipeline p;
    p.nextToStart = range.first;
    p.lastToStart = range.last;
    p.nextToTake = range.first;
    RenderThreads threads{p, {}};
    const int ahead = jobs.jobs * FRAMES_AHEAD_PER_JOB;
    for (int k = 0; k < jobs.jobs; ++k)
        threads.threads.emplace_back(RenderThread, std::ref(p), std::ref(session), std::cref(options),
                                     jobs.threadsPerJob, ahead);
    int reported = 0;
    for (int frame = range.first; frame <= range.last; ++frame) {
        OutputWorld output;
        {
            std::unique_lock guard(p.lock);
            for (;;) {
                if (p.finished != reported) {
                    reported = p.finished;
                    guard.unlock();
                    finished(reported);
                    guard.lock();
                    continue;
                }
                if (p.failed.count(frame)) std::rethrow_exception(p.failed[frame]);
                if (p.done.count(frame)) break;
                p.changed.wait(guard);
            }
            output = std::move(p.done[frame]);
            p.done.erase(frame);
            p.nextToTake = frame + 1;
        }
        p.changed.notify_all();
        take(frame, output);
    }
}

}  // namespace hostapp
