/*
 * Keeps the account of what the effect has borrowed and turns it into a report or a HostError.
 * LedgerHold and LedgerDrop track objects by kind and address, while Outstanding also reads the
 * suite counts, handles and checkouts that other code maintains. The functions that touch the
 * ledger lock the host's mutex themselves and call one another with it held, which works because
 * it is recursive.
 */
#include "app/hosting/Ledger.h"
#include "app/hosting/Host.h"
#include "app/hosting/HostError.h"

namespace hostapp {

std::string SuiteKey(const std::string& name, long version)
{
    return "\"" + name + "\" version " + std::to_string(version);
}

void LedgerHold(Host& host, const std::string& kind, const void* object, const std::string& description)
{
    std::lock_guard guard(host.mutex);
    auto [slot, added] = host.ledger.heldObjects[kind].emplace(object, description);
    // emplace keeps the first description. The second hold still raises acquired, but one
    // LedgerDrop removes the object.
    if (!added) LedgerMisuse(host, "a " + kind + " (" + description + ") was handed out while already held");
    host.ledger.objects[kind].acquired++;
}

bool LedgerDrop(Host& host, const std::string& kind, const void* object)
{
    std::lock_guard guard(host.mutex);
    auto& held = host.ledger.heldObjects[kind];
    // erase returns 0 for an object that is not held, and released then stays unchanged.
    if (!held.erase(object)) {
        LedgerMisuse(host, "a " + kind + " was given back that is not handed out");
        return false;
    }
    host.ledger.objects[kind].released++;
    return true;
}

void LedgerMisuse(Host& host, const std::string& what)
{
    std::lock_guard guard(host.mutex);
    host.ledger.misuse.push_back(what);
}

std::vector<std::string> Outstanding(const Host& host)
{
    std::lock_guard guard(host.mutex);
    std::vector<std::string> report;
    for (const auto& [key, count] : host.ledger.suites)
        if (count.acquired > count.released)
            report.push_back("suite " + key + " acquired " + std::to_string(count.acquired) + " times, released " +
                             std::to_string(count.released));
    // Handles are reported only while locked; one that is merely not disposed passes.
    for (const auto& [handle, block] : host.handles)
        if (block->lockCount > 0)
            report.push_back("a handle of " + std::to_string(block->size) + " bytes is left locked (" +
                             std::to_string(block->lockCount) + " locks)");
    for (const auto& [token, checkout] : host.checkouts)
        report.push_back("parameter " + std::to_string(checkout.request.index) + " checked out at time " +
                         std::to_string(checkout.request.whatTime) + " is not checked in");
    for (const auto& [kind, objects] : host.ledger.heldObjects)
        for (const auto& [object, description] : objects)
            report.push_back("a " + kind + " (" + description + ") is not given back");
    // Misuse notes are not cleared here, so a single one appears in later reports too.
    for (const std::string& misuse : host.ledger.misuse) report.push_back(misuse);
    return report;
}

void RequireNothingOutstanding(const Host& host, const std::string& afterWhat)
{
    std::vector<std::string> report = Outstanding(host);
    if (report.empty()) return;
    std::string message = "after " + afterWhat + " the effect has not given back what it borrowed:";
    for (const std::string& line : report) message += "\n  " + line;
    throw HostError(message);
}

void RequireNothingOutstandingWhenIdle(const Host& host, const std::string& afterWhat)
{
    // Held over both the test and the report; Outstanding locks it again on the same thread.
    std::lock_guard guard(host.mutex);
    if (host.commandsRunning == 0) RequireNothingOutstanding(host, afterWhat);
}

}  // namespace hostapp
