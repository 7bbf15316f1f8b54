// Stand-in for the Windows debug output: messages reach stderr while the debug channel is
// on (the environment switch MORVIX_PLATFORM_DEBUG_OUTPUT=1, as a debugger attaching would
// turn it on) and are dropped otherwise.
#pragma once

void OutputDebugStringA(const char* message);
bool DebugOutputOn();
// Formats like printf and hands the text to OutputDebugStringA when the channel is on.
[[gnu::format(printf, 1, 2)]] void PlatformDebugLog(const char* format, ...);
