#include "params/ParallelFor.h"
#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace {

// One loop, shared by its caller and its helpers. A helper holds it for as long as it looks at
// it, so one that starts after the loop has returned still finds it alive, and finds every piece
// taken; the loop's body is only reached through a piece taken, which its caller waits for.
struct Job {
    Job(int64_t pieces, void (*run)(const void*, int64_t), const void* context)
        : pieces(pieces), run(run), context(context)
    {
    }
    const int64_t pieces;
    void (*const run)(const void*, int64_t);
    const void* const context;
    std::atomic<int64_t> next{0};  // the next piece to take; beyond the last once all are taken
    std::atomic<int64_t> done{0};  // pieces finished
    std::atomic<bool> failed{false};
    std::exception_ptr failure;  // set by the piece that failed first, before it counts as done
    std::mutex lock;
    std::condition_variable finished;
};

// Takes pieces and runs them until none is left.
void TakePieces(Job& job)
{
    for (;;) {
        const int64_t piece = job.next.fetch_add(1, std::memory_order_relaxed);
        if (piece >= job.pieces) return;
        if (!job.failed.load(std::memory_order_relaxed)) {
            try {
                job.run(job.context, piece);
            } catch (...) {
                if (!job.failed.exchange(true)) job.failure = std::current_exception();
            }
        }
        if (job.done.fetch_add(1, std::memory_order_acq_rel) + 1 == job.pieces) {
            std::lock_guard guard(job.lock);
            job.finished.notify_all();
        }
    }
}

// Spins before sleeping: the pieces still running are usually about to finish.
constexpr int FINISH_SPINS = 2000;

void WaitForTakenPieces(Job& job)
{
    for (int spin = 0; spin < FINISH_SPINS; ++spin) {
        if (job.done.load(std::memory_order_acquire) == job.pieces) return;
        __builtin_ia32_pause();
    }
    std::unique_lock guard(job.lock);
    job.finished.wait(guard, [&] { return job.done.load(std::memory_order_acquire) == job.pieces; });
}

// Threads at most, whatever the loops ask for.
constexpr size_t MAX_HELPERS = 1024;
constexpr int64_t WAKES_PER_THREAD = 2;

// The helper threads, shared by every loop of the process (several frames may run their loops at
// once). A loop asking for h helpers posts h tickets; each sleeping helper woken takes one and
// helps with that loop. New threads are started while fewer sleep than there are tickets.
class HelperPool {
public:
    ~HelperPool()
    {
        {
            std::lock_guard guard(lock_);
            stopping_ = true;
        }
        wake_.notify_all();
        for (std::thread& thread : threads_) thread.join();
    }

    void Post(const std::shared_ptr<Job>& job, int helpers)
    {
        {
            std::lock_guard guard(lock_);
            waiting_.push_back(Waiting{job, helpers});
            tickets_ += helpers;
            StartThreadsForTickets();
        }
        WakeMore(helpers);
    }

    // Takes back the tickets of a loop no helper took: its pieces are all taken by now.
    void Withdraw(const Job& job)
    {
        std::lock_guard guard(lock_);
        for (auto at = waiting_.begin(); at != waiting_.end(); ++at)
            if (at->job.get() == &job) {
                tickets_ -= at->tickets;
                waiting_.erase(at);
                return;
            }
    }

private:
    // Each wakes at most two: a wake is a system call, and in a virtual machine may start a
    // sleeping processor, so the caller wakes two helpers and each helper two more while tickets
    // are left. The caller starts on its pieces at once, and the helpers join within a few wakes.
    void WakeMore(int64_t tickets)
    {
        for (int64_t k = 0; k < std::min<int64_t>(tickets, WAKES_PER_THREAD); ++k) wake_.notify_one();
    }

    struct Waiting {
        std::shared_ptr<Job> job;
        int tickets;
    };

    // Called under the lock. A thread that cannot be started leaves the work to those there are:
    // the caller of every loop works on it too.
    void StartThreadsForTickets()
    {
        while (sleeping_ < tickets_ && threads_.size() < MAX_HELPERS) {
            try {
                threads_.emplace_back([this] { Serve(); });
            } catch (const std::system_error&) {
                return;
            }
            ++sleeping_;
        }
    }

    void Serve()
    {
        std::unique_lock guard(lock_);
        for (;;) {
            wake_.wait(guard, [&] { return stopping_ || !waiting_.empty(); });
            if (stopping_) return;
            std::shared_ptr<Job> job = waiting_.front().job;
            if (--waiting_.front().tickets == 0) waiting_.pop_front();
            --tickets_;
            --sleeping_;
            const int64_t left = tickets_;
            guard.unlock();
            WakeMore(left);
            TakePieces(*job);
            job.reset();
            guard.lock();
            ++sleeping_;
        }
    }

    std::mutex lock_;
    std::condition_variable wake_;
    std::deque<Waiting> waiting_;
    int64_t tickets_ = 0;
    int64_t sleeping_ = 0;  // threads waiting for a ticket, or started and about to
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

HelperPool& Helpers()
{
    static HelperPool pool;
    return pool;
}

}  // namespace

void RunPieces(int64_t pieces, int workers, void (*run)(const void* context, int64_t piece), const void* context)
{
    const int helpers = (int)std::min<int64_t>(workers, pieces) - 1;
    if (helpers < 1) {
        for (int64_t piece = 0; piece < pieces; ++piece) run(context, piece);
        return;
    }
    const auto job = std::make_shared<Job>(pieces, run, context);
    Helpers().Post(job, helpers);
    TakePieces(*job);
    Helpers().Withdraw(*job);
    WaitForTakenPieces(*job);
    if (job->failure) std::rethrow_exception(job->failure);
}
