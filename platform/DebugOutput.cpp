/*
 * Writes debug messages to stderr, reading the environment switch afresh for each one and flushing
 * at once so that text survives a later crash.
 */
#include "platform/DebugOutput.h"
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

bool DebugOutputOn()
{
    const char* on = std::getenv("MORVIX_PLATFORM_DEBUG_OUTPUT");
    return on != nullptr && std::strcmp(on, "1") == 0;
}

void OutputDebugStringA(const char* message)
{
    if (message == nullptr || !DebugOutputOn()) return;
    std::fputs(message, stderr);
    std::fflush(stderr);
}

void PlatformDebugLog(const char* format, ...)
{
    if (!DebugOutputOn()) return;
    char text[512];
    va_list args;
    va_start(args, format);
    // Longer text is cut to 511 characters plus the terminator.
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    OutputDebugStringA(text);
}
