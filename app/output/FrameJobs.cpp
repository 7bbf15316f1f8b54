/*
 * Renders a list of frames on one or several threads and hands the results to the calling thread
 * in list order. With one job it is a plain loop; otherwise render threads take places from a
 * shared counter and file each output or failure under its place, while the calling thread waits
 * for the next place it needs. One lock guards that shared state, and one condition variable wakes
 * both sides. A limit on how far rendering may run ahead bounds the outputs held in memory.
 */
#include "app/output/FrameJobs.h"
#include <algorithm>
#include <condition_variable>
#include <exception>
#include <map>
#include <mutex>
#include <thread>
#include <omp.h>

namespace hostapp {

namespace {

// What the render threads and the taking thread share, under lock; frames by their place in the list.
struct Pipeline {
    std::mutex lock;
    // Render threads and the taking thread wait on this for different reasons, so changes are
    // announced with notify_all.
    std::condition_variable changed;
    size_t nextToStart = 0;
    size_t endOfStarts = 0;  // lowered past a failed frame: nothing after it starts
    size_t nextToTake = 0;
    // Counts failed frames as well as rendered ones.
    int finished = 0;
    bool stopping = false;
    std::map<size_t, OutputWorld> done;
    std::map<size_t, std::exception_ptr> failed;
};

// Frames rendered but not yet taken are held in memory; a few per job keep every thread busy.
constexpr size_t FRAMES_AHEAD_PER_JOB = 2;

void RenderThread(Pipeline& p, const std::vector<int>& frames, const std::function<OutputWorld(int)>& render,
                  int threads, size_t ahead)
{
    // OpenMP keeps this setting per calling thread, so each render thread must set its own.
    omp_set_num_threads(threads);
    for (;;) {
        size_t i = 0;
        {
            std::unique_lock guard(p.lock);
            p.changed.wait(guard, [&] {
                // With 3 jobs ahead is 6, so places 0 to 5 may start and place 6 waits until place
                // 0 is taken. Stopping and running out of frames also end the wait, or idle
                // threads could not be joined.
                return p.stopping || p.nextToStart >= p.endOfStarts || p.nextToStart < p.nextToTake + ahead;
            });
            if (p.stopping || p.nextToStart >= p.endOfStarts) return;
            i = p.nextToStart++;
        }
        std::exception_ptr failure;
        OutputWorld output;
        try {
            // Rendering runs without the lock. Its exceptions are caught because one leaving a
            // thread's function would end the process.
            output = render(frames[i]);
        } catch (...) {
            failure = std::current_exception();
        }
        std::lock_guard guard(p.lock);
        if (failure) {
            p.failed[i] = failure;
            // Failures can arrive out of order: place 7 lowers the end to 8, then place 4 lowers
            // it to 5. Places start in order, so those before a failed one have already started
            // and will finish.
            p.endOfStarts = std::min(p.endOfStarts, i + 1);
        } else {
            p.done[i] = std::move(output);
        }
        ++p.finished;
        p.changed.notify_all();
    }
}

// Stops and joins the render threads however the taking thread leaves.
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

// The next frame in order once it is done, reporting every frame finished meanwhile; throws its failure.
OutputWorld NextInOrder(Pipeline& p, size_t i, const std::function<void(int)>& finished, int& reported)
{
    std::unique_lock guard(p.lock);
    for (;;) {
        if (p.finished != reported) {
            reported = p.finished;
            // The callback runs unlocked so that it does not hold up the render threads. The state
            // may change meanwhile, hence the fresh look; several frames finished together give
            // one report.
            guard.unlock();
            finished(reported);
            guard.lock();
            continue;
        }
        if (p.failed.count(i)) std::rethrow_exception(p.failed[i]);
        if (p.done.count(i)) break;
        p.changed.wait(guard);
    }
    OutputWorld output = std::move(p.done[i]);
    p.done.erase(i);
    // Moves the window on, which may let a waiting render thread start another frame.
    p.nextToTake = i + 1;
    p.changed.notify_all();
    return output;
}

}  // namespace

FrameJobs ChooseFrameJobs(int outputPixels, int frames, int threads, int jobs)
{
    threads = std::max(1, threads);
    if (jobs < 1) {
        // A 1920 x 1080 frame has 2073600 pixels, which gives 7 workers; 16 threads then make 2
        // jobs, and the final division gives each 8 threads.
        const int perFrame = std::clamp(outputPixels / FRAME_PIXELS_PER_THREAD, 1, threads);
        jobs = threads / perFrame;
    }
    jobs = std::clamp(jobs, 1, std::max(1, std::min(frames, threads)));
    return FrameJobs{jobs, std::max(1, threads / jobs)};
}

void RenderInOrder(const std::vector<int>& frames, const FrameJobs& jobs, const std::function<OutputWorld(int)>& render,
                   const std::function<void(size_t, const OutputWorld&)>& take, const std::function<void(int)>& finished)
{
    if (jobs.jobs <= 1) {
        omp_set_num_threads(jobs.threadsPerJob);
        for (size_t i = 0; i < frames.size(); ++i) {
            const OutputWorld output = render(frames[i]);
            finished((int)i + 1);
            take(i, output);
        }
        return;
    }
    Pipeline p;
    p.endOfStarts = frames.size();
    // Declared after the pipeline, so it is destroyed first and the threads are joined while the
    // pipeline still exists. The references passed to them stay valid for the same reason.
    RenderThreads threads{p, {}};
    const size_t ahead = (size_t)jobs.jobs * FRAMES_AHEAD_PER_JOB;
    for (int k = 0; k < jobs.jobs; ++k)
        threads.threads.emplace_back(RenderThread, std::ref(p), std::cref(frames), std::cref(render),
                                     jobs.threadsPerJob, ahead);
    int reported = 0;
    for (size_t i = 0; i < frames.size(); ++i) take(i, NextInOrder(p, i, finished, reported));
}

}  // namespace hostapp
