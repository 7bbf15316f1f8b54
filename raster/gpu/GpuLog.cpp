/*
 * Formats a printf-style message into a fixed stack buffer and passes it to the debugger output.
 */
#include "raster/gpu/GpuLog.h"
#include <cstdarg>
#include <cstdio>
#include "platform/DebugOutput.h"

void GpuLog(const char* format, ...)
{
    char message[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof message, format, args);
    va_end(args);
    OutputDebugStringA(message);
}
