// Counts of everything the effect borrows from the host, so that anything still held after a
// command (a suite, a locked handle, a checked-out layer, an object a suite handed out) is found.
#pragma once
#include <map>
#include <string>
#include <vector>

namespace hostapp {

struct Host;

struct LedgerCount {
    long acquired = 0;
    long released = 0;
};

struct Ledger {
    std::map<std::string, LedgerCount> suites;  // by "name" version N
    long handlesCreated = 0;
    long handlesDisposed = 0;
    long checkouts = 0;
    long checkins = 0;
    // Objects handed out by suites other engineers add (streams, effect references ...), by kind.
    std::map<std::string, std::map<const void*, std::string>> heldObjects;
    std::map<std::string, LedgerCount> objects;
    // Calls that returned something never borrowed, or borrowed it twice.
    std::vector<std::string> misuse;
};

// The key suites are counted under: "PF ANSI Suite" version 1.
std::string SuiteKey(const std::string& name, long version);

// An object of the given kind ("stream", "stream value" ...) is now held by the effect;
// description says what it is in a report.
void LedgerHold(Host& host, const std::string& kind, const void* object, const std::string& description);
// The effect gave the object back. Returns false, and notes the misuse, when it was not held.
bool LedgerDrop(Host& host, const std::string& kind, const void* object);
// Notes a call the effect should not have made (released twice, unknown handle ...).
void LedgerMisuse(Host& host, const std::string& what);

// Everything still held and every misuse so far, one sentence each; empty when balanced.
std::vector<std::string> Outstanding(const Host& host);
// Throws HostError listing what Outstanding reports, saying after which step.
void RequireNothingOutstanding(const Host& host, const std::string& afterWhat);
// The same once no command runs on any thread; while one does, what it holds is not yet owed.
void RequireNothingOutstandingWhenIdle(const Host& host, const std::string& afterWhat);

}  // namespace hostapp
