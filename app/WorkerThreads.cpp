/*
 * Checks a worker count and hands it to OpenMP for the parallel regions that follow.
 */
#include "app/WorkerThreads.h"
#include <omp.h>
#include <string>
#include "app/CommandStatus.h"

namespace hostapp {

void UseWorkerThreads(int threads)
{
    // Checked here as well as by the option, for callers that fill in the count themselves.
    if (threads < 0 || threads > MAX_WORKER_THREADS)
        throw UsageError("--threads " + std::to_string(threads) + ": expected a worker count from 1 to " +
                         std::to_string(MAX_WORKER_THREADS));
    if (threads > 0) omp_set_num_threads(threads);
}

}  // namespace hostapp
