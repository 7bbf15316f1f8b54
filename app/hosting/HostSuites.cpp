/*
 * Implements the basic suite through which the effect finds function tables and allocates memory,
 * along with the built-in ANSI and utility suites. Tables are kept in host.suites by name and
 * version: RegisterSuite adds them, and AcquireSuite hands them out and counts each success in the
 * ledger for ReleaseSuite to balance. Memory blocks are entered in the ledger by address, so a
 * block can be freed or resized only while it is held. The callbacks that use host state lock the
 * current host and fail when there is none.
 */
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include "app/hosting/HostError.h"
#include "app/hosting/HostServices.h"

namespace hostapp {

namespace {

// The effect's sprintf has no buffer size; the effect sizes its buffers for what it formats.
A_long AnsiSprintf(A_char* buffer, const A_char* format, ...)
{
    va_list args;
    va_start(args, format);
    int written = std::vsprintf(buffer, format, args);
    va_end(args);
    return written;
}

A_long AnsiStrcpy(A_char* dest, const A_char* src)
{
    std::strcpy(dest, src);
    return static_cast<A_long>(std::strlen(dest));
}

const PF_ANSICallbacksSuite1 g_ansiSuite = {AnsiSprintf, AnsiStrcpy};

A_Err ReportInfo(AEGP_PluginID, const A_char* info)
{
    LockedHost host = LockCurrentHost();
    if (!host || !info) return A_Err_PARAMETER;
    host->reports.push_back(info);
    return A_Err_NONE;
}

// Ids are handed out in sequence, also when the same name registers twice.
A_Err RegisterWithAEGP(AEGP_GlobalRefcon, const A_char* pluginName, AEGP_PluginID* pluginId)
{
    LockedHost host = LockCurrentHost();
    if (!host || !pluginName || !pluginId) return A_Err_PARAMETER;
    host->aegpRegistrations.push_back(pluginName);
    *pluginId = host->nextPluginId++;
    return A_Err_NONE;
}

const AEGP_UtilitySuite13 g_utilitySuite = {ReportInfo, RegisterWithAEGP};

bool IsOffered(const Host& host, const std::string& name)
{
    // Withholding goes by name alone and so covers every version of the suite.
    if (host.faults.withheldSuites.count(name)) return false;
    // The video editor has none of the compositor's project suites.
    return !(IsPremiere(host) && name.rfind("AEGP ", 0) == 0);
}

SPErr AcquireSuite(const char* name, A_long version, const void** suite)
{
    // Cleared before the checks, so a failed acquire leaves null rather than an old pointer in the
    // caller's variable.
    if (suite) *suite = nullptr;
    LockedHost host = LockCurrentHost();
    if (!host || !name || !suite) return kSPSuiteNotFoundError;
    const void* found = FindSuite(*host, name, version);
    if (!found || !IsOffered(*host, name)) return kSPSuiteNotFoundError;
    *suite = found;
    host->ledger.suites[SuiteKey(name, version)].acquired++;
    return kSPNoError;
}

SPErr ReleaseSuite(const char* name, A_long version)
{
    LockedHost host = LockCurrentHost();
    if (!host || !name) return kSPSuiteNotFoundError;
    // A suite not seen before gets a zero count here; 0 released against 0 acquired is then noted
    // as misuse.
    LedgerCount& count = host->ledger.suites[SuiteKey(name, version)];
    if (count.released >= count.acquired) {
        LedgerMisuse(*host, "ReleaseSuite of suite " + SuiteKey(name, version) + ", which is not acquired");
        return kSPSuiteNotFoundError;
    }
    count.released++;
    return kSPNoError;
}

A_Boolean IsEqual(const char* token1, const char* token2)
{
    return token1 && token2 && std::strcmp(token1, token2) == 0;
}

// The block functions must share this kind, since LedgerDrop looks for the address under it.
const char* BLOCK_KIND = "basic suite block";

SPErr AllocateBlock(size_t size, void** block)
{
    LockedHost host = LockCurrentHost();
    if (!host || !block) return kSPSuiteNotFoundError;
    *block = std::malloc(size ? size : 1);
    if (!*block) return A_Err_ALLOC;
    LedgerHold(*host, BLOCK_KIND, *block, std::to_string(size) + " bytes");
    return kSPNoError;
}

SPErr FreeBlock(void* block)
{
    LockedHost host = LockCurrentHost();
    // The ledger is asked first, so an address it does not hold, null included, does not reach
    // free.
    if (!host || !LedgerDrop(*host, BLOCK_KIND, block)) return A_Err_PARAMETER;
    std::free(block);
    return kSPNoError;
}

SPErr ReallocateBlock(void* block, size_t newSize, void** newBlock)
{
    LockedHost host = LockCurrentHost();
    if (!host || !newBlock) return A_Err_PARAMETER;
    // Dropped before realloc, which may free the old address. A null block skips this and the call
    // acts as an allocation.
    if (block && !LedgerDrop(*host, BLOCK_KIND, block)) return A_Err_PARAMETER;
    void* moved = std::realloc(block, newSize ? newSize : 1);
    if (!moved) {
        // After a failed realloc the old block still exists and belongs to the effect, so it is
        // entered again.
        if (block) LedgerHold(*host, BLOCK_KIND, block, "a block");
        return A_Err_ALLOC;
    }
    *newBlock = moved;
    LedgerHold(*host, BLOCK_KIND, moved, std::to_string(newSize) + " bytes");
    return kSPNoError;
}

SPErr Undefined() { return kSPSuiteNotFoundError; }

}  // namespace

PF_ANSICallbacks HostAnsiCallbacks() { return PF_ANSICallbacks{AnsiSprintf, AnsiStrcpy}; }

SPBasicSuite HostBasicSuite()
{
    return SPBasicSuite{AcquireSuite, ReleaseSuite, IsEqual, AllocateBlock, FreeBlock, ReallocateBlock, Undefined};
}

void RegisterBuiltInSuites(Host& host)
{
    RegisterSuite(host, kPFANSISuite, kPFANSISuiteVersion1, &g_ansiSuite);
    RegisterSuite(host, kAEGPUtilitySuite, kAEGPUtilitySuiteVersion13, &g_utilitySuite);
}

void RegisterSuite(Host& host, const std::string& name, A_long version, const void* suite)
{
    std::lock_guard guard(host.mutex);
    if (!suite) throw HostError("suite " + SuiteKey(name, version) + ": registered without a function table");
    auto [slot, added] = host.suites.emplace(std::make_pair(name, version), suite);
    // Registering the same table again is accepted and changes nothing, so RegisterBuiltInSuites
    // may run twice on one host.
    if (!added && slot->second != suite)
        throw HostError("suite " + SuiteKey(name, version) +
                        " is already registered with another function table; extend that one instead");
}

const void* FindSuite(const Host& host, const std::string& name, A_long version)
{
    // AcquireSuite calls this with the lock already held, which the recursive mutex allows.
    std::lock_guard guard(host.mutex);
    auto found = host.suites.find(std::make_pair(name, version));
    return found == host.suites.end() ? nullptr : found->second;
}

}  // namespace hostapp
