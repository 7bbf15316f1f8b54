// The callback tables the host puts into in_data and the basic suite, and the scope that makes a
// host current on the thread while the effect runs.
#pragma once
#include "app/hosting/Host.h"

namespace hostapp {

PF_InteractCallbacks HostInteractCallbacks();
PF_UtilCallbacks HostUtilCallbacks();
PF_ANSICallbacks HostAnsiCallbacks();
SPBasicSuite HostBasicSuite();
// Frees every handle's memory without the effect; for the host's destruction.
void FreeAllHandles(Host& host);
// The suites every host offers: "PF ANSI Suite" 1 and "AEGP Utility Suite" 13.
void RegisterBuiltInSuites(Host& host);

// The current host with its lock held, or no host.
struct LockedHost {
    Host* host = nullptr;
    std::unique_lock<std::recursive_mutex> lock;
    explicit operator bool() const { return host != nullptr; }
    Host* operator->() const { return host; }
    Host& operator*() const { return *host; }
};
LockedHost LockCurrentHost();

class CurrentHostScope {
public:
    explicit CurrentHostScope(Host& host);
    ~CurrentHostScope();
    CurrentHostScope(const CurrentHostScope&) = delete;
    CurrentHostScope& operator=(const CurrentHostScope&) = delete;

private:
    Host* previous_;
};

}  // namespace hostapp
