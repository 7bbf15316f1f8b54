#include "app/MemoryCheck.h"
#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <unistd.h>

namespace {

std::string Gigabytes(uint64_t bytes)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f GB", (double)bytes / 1e9);
    return text;
}

}  // namespace

uint64_t AvailableMemory()
{
    std::ifstream meminfo("/proc/meminfo");
    std::string key;
    uint64_t kilobytes = 0;
    std::string unit;
    while (meminfo >> key >> kilobytes >> unit)
        if (key == "MemAvailable:") return kilobytes * 1024;
    return (uint64_t)sysconf(_SC_AVPHYS_PAGES) * (uint64_t)sysconf(_SC_PAGESIZE);
}

void CheckMemory(const std::string& what, uint64_t bytes, uint64_t available)
{
    if (bytes > available)
        throw std::runtime_error("not enough memory for " + what + ": needs " + Gigabytes(bytes) + ", " +
                                 Gigabytes(available) + " available");
}
