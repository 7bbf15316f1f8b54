// The worker count of the commands that run the effect (their --threads option).
#pragma once

namespace hostapp {

// More workers than this gain nothing on any machine and exhaust the parallel runtime.
constexpr int MAX_WORKER_THREADS = 1024;

// Sets the parallel loops' worker count; 0 keeps the runtime's default. Throws UsageError
// naming --threads outside 0 to MAX_WORKER_THREADS.
void UseWorkerThreads(int threads);

}  // namespace hostapp
