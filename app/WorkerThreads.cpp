#include "app/WorkerThreads.h"
#include <CLI/CLI.hpp>
#include <omp.h>
#include <string>
#include "app/CommandStatus.h"

namespace hostapp {

void AddThreadsOption(CLI::App& command, int& threads)
{
    command.add_option("--threads", threads, "Worker threads, 1 to " + std::to_string(MAX_WORKER_THREADS) +
                                                 " (default: one per processor); the output is the same for any count")
        ->check(CLI::Range(1, MAX_WORKER_THREADS));
}

void UseWorkerThreads(int threads)
{
    if (threads < 0 || threads > MAX_WORKER_THREADS)
        throw UsageError("--threads " + std::to_string(threads) + ": expected a worker count from 1 to " +
                         std::to_string(MAX_WORKER_THREADS));
    if (threads > 0) omp_set_num_threads(threads);
}

}  // namespace hostapp
