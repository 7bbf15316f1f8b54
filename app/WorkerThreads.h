// The --threads option of the commands that run the effect.
#pragma once
#include "app/CommandLineParser.h"

namespace hostapp {

// More workers than this gain nothing on any machine and exhaust the parallel runtime.
constexpr int MAX_WORKER_THREADS = 1024;

// Adds --threads N (1 to MAX_WORKER_THREADS) storing into threads.
void AddThreadsOption(CLI::App& command, int& threads);
// Sets the parallel loops' worker count; 0 keeps the runtime's default. Throws UsageError
// naming --threads outside 0 to MAX_WORKER_THREADS.
void UseWorkerThreads(int threads);

}  // namespace hostapp
