// The card path's one diagnostic channel: the Windows debug output.
#pragma once

// Formats into 512 bytes (longer text is cut) and hands the message to OutputDebugStringA.
[[gnu::format(printf, 1, 2)]] void GpuLog(const char* format, ...);
