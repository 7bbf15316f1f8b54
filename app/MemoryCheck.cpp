/*
 * Compares the memory that planned work needs with what the process can still get. AvailableMemory
 * supplies the default figure, CheckMemory throws when a need exceeds it, and JobsThatFit calls
 * CheckMemory for a single job before working out how many fit.
 */
#include "app/MemoryCheck.h"
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <sys/resource.h>
#include <unistd.h>

namespace hostapp {

namespace {

// Decimal gigabytes: 1,500,000,000 bytes print as "1.5 GB".
std::string Gigabytes(uint64_t bytes)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f GB", (double)bytes / 1e9);
    return text;
}

// What the system has free, by the kernel's estimate.
uint64_t SystemAvailable()
{
    std::ifstream meminfo("/proc/meminfo");
    std::string key, unit;
    uint64_t kilobytes = 0;
    // The loop ends at the first entry that does not read as key, number and unit, or at once if
    // the file cannot be opened; the count of free pages then answers instead.
    while (meminfo >> key >> kilobytes >> unit)
        if (key == "MemAvailable:") return kilobytes * 1024;
    return (uint64_t)sysconf(_SC_AVPHYS_PAGES) * (uint64_t)sysconf(_SC_PAGESIZE);
}

}  // namespace

uint64_t AvailableMemory()
{
    uint64_t available = SystemAvailable();
    // A limit on the process's address space (ulimit -v) leaves only what is not yet mapped.
    rlimit space{};
    if (getrlimit(RLIMIT_AS, &space) == 0 && space.rlim_cur != RLIM_INFINITY) {
        // The first number in statm is the mapped size in pages. It stays 0 if the file cannot be
        // read, and the whole limit then counts as free.
        uint64_t pages = 0;
        std::ifstream("/proc/self/statm") >> pages;
        const uint64_t mapped = pages * (uint64_t)sysconf(_SC_PAGESIZE);
        available = std::min<uint64_t>(available, space.rlim_cur > mapped ? space.rlim_cur - mapped : 0);
    }
    return available;
}

void CheckMemory(const std::string& what, uint64_t bytes, uint64_t available)
{
    if (bytes > available)
        throw std::runtime_error("not enough memory for " + what + ": needs " + Gigabytes(bytes) + ", " +
                                 Gigabytes(available) + " available");
}

int JobsThatFit(const std::string& what, uint64_t shared, uint64_t perJob, int jobs, uint64_t available)
{
    // Passing this check means available covers shared, so the subtraction below cannot wrap. With
    // 2 GB shared, 3 GB per job and 12 GB available, (12 - 2) / 3 lets 3 jobs run.
    CheckMemory(what, shared + perJob, available);
    if (perJob == 0) return jobs;
    const uint64_t fit = (available - shared) / perJob;
    return (int)std::min<uint64_t>((uint64_t)jobs, fit);
}

}  // namespace hostapp
