/*
 * Prints warnings to a current stream and drops repeats, keeping both the stream and the texts
 * already given in globals under one lock. Each WarningStream remembers the stream it replaced, so
 * nested ones must end in reverse order.
 */
#include "app/Warnings.h"
#include <iostream>
#include <mutex>
#include <set>
#include "app/CommandStatus.h"

namespace hostapp {

namespace {

std::mutex g_warningLock;
std::ostream* g_warningStream = nullptr;  // null: stderr
std::set<std::string> g_warningsGiven;

}  // namespace

void Warn(const std::string& message)
{
    std::lock_guard<std::mutex> lock(g_warningLock);
    // The lock is held until the text is flushed, so warnings from different threads do not mix.
    if (!g_warningsGiven.insert(message).second) return;
    std::ostream& stream = g_warningStream ? *g_warningStream : std::cerr;
    stream << MESSAGE_PREFIX << "warning: " << message << "\n" << std::flush;
}

WarningStream::WarningStream(std::ostream& stream)
{
    std::lock_guard<std::mutex> lock(g_warningLock);
    previous = g_warningStream;
    g_warningStream = &stream;
    g_warningsGiven.clear();
}

WarningStream::~WarningStream()
{
    std::lock_guard<std::mutex> lock(g_warningLock);
    g_warningStream = previous;
    // A text already given to the ended stream may now appear once more on the earlier one.
    g_warningsGiven.clear();
}

}  // namespace hostapp
