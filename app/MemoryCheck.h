// Refusing work that cannot fit in memory before starting it, instead of failing half-way.
#pragma once
#include <cstdint>
#include <string>

namespace hostapp {

// Bytes the system can give this process now: the kernel's estimate of available memory, and
// no more than a limit on the address space leaves.
uint64_t AvailableMemory();
// Throws std::runtime_error "not enough memory for <what>: needs N GB, M GB available" when
// bytes exceed available.
void CheckMemory(const std::string& what, uint64_t bytes, uint64_t available = AvailableMemory());
// How many of jobs tasks of perJob bytes each fit in available beside shared bytes: jobs when
// all do, else fewer; throws as CheckMemory for what when not even one does.
int JobsThatFit(const std::string& what, uint64_t shared, uint64_t perJob, int jobs,
                uint64_t available = AvailableMemory());

}  // namespace hostapp
