// Makes the card's device, context, byte code and compute shader, once per process.
#pragma once
#include <cstddef>

// Returns g_gpuReady; a failed attempt is not repeated until global set-down clears the flags.
bool GpuInitialize();
// The same from the given kernel source, for a caller that holds g_gpuLock.
bool GpuInitializeFrom(const char* source, size_t length);
// The kernel's source text as the plug-in carries it (no terminator).
const char* KernelSource();
size_t KernelSourceLength();
