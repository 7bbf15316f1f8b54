/*
 * Gives the effect zeroed memory through handles and keeps account of their locks. A handle is the
 * address of its block's data pointer and also the key in host.handles, which owns the block. The
 * callbacks lock the current host and return null, zero or nothing when there is none; those given
 * a handle then look it up and note misuse for an unknown one. HostUtilCallbacks puts them into
 * the table the effect calls through.
 */
#include <cstdlib>
#include "app/hosting/HostServices.h"

namespace hostapp {

namespace {

PF_Handle MakeHandle(Host& host, A_u_longlong size)
{
    auto block = std::make_unique<HostHandleBlock>();
    // calloc so that a fresh handle reads as zeros; one byte at least so that data is never null.
    block->data = std::calloc(size ? size : 1, 1);
    if (!block->data) return nullptr;
    block->size = size;
    // The block lives on the heap, so this address stays the same when the unique_ptr moves into
    // the map.
    PF_Handle handle = &block->data;
    host.handles.emplace(handle, std::move(block));
    return handle;
}

// The handle must be in the map; DisposeHandleCallback makes sure of that through EffectHandle
// under the same lock.
void FreeHandle(Host& host, PF_Handle handle)
{
    auto found = host.handles.find(handle);
    std::free(found->second->data);
    host.handles.erase(found);
}

// The block behind a handle the effect passed in; an unknown handle is noted as misuse.
HostHandleBlock* EffectHandle(Host& host, PF_Handle handle, const char* call)
{
    HostHandleBlock* block = FindHandle(host, handle);
    if (!block) LedgerMisuse(host, std::string(call) + " was given a handle the host did not make or already disposed");
    return block;
}

PF_Handle NewHandleCallback(A_u_longlong size)
{
    LockedHost host = LockCurrentHost();
    if (!host || host->faults.refuseNewHandle) return nullptr;
    PF_Handle handle = MakeHandle(*host, size);
    if (handle) host->ledger.handlesCreated++;
    return handle;
}

void* LockHandleCallback(PF_Handle handle)
{
    LockedHost host = LockCurrentHost();
    if (!host) return nullptr;
    HostHandleBlock* block = EffectHandle(*host, handle, "host_lock_handle");
    if (!block) return nullptr;
    if (host->faults.lockYieldsNothing) {
        // A lock that yields null is still counted, so that the effect's matching unlock is not
        // noted as misuse.
        block->emptyLocks++;
        return nullptr;
    }
    block->lockCount++;
    return block->data;
}

void UnlockHandleCallback(PF_Handle handle)
{
    LockedHost host = LockCurrentHost();
    if (!host) return;
    HostHandleBlock* block = EffectHandle(*host, handle, "host_unlock_handle");
    if (!block) return;
    // Real locks are used up before empty ones: after one of each, two unlocks pass and a third is
    // misuse.
    if (block->lockCount > 0)
        block->lockCount--;
    else if (block->emptyLocks > 0)
        block->emptyLocks--;
    else
        LedgerMisuse(*host, "host_unlock_handle was given a handle that is not locked");
}

void DisposeHandleCallback(PF_Handle handle)
{
    LockedHost host = LockCurrentHost();
    if (!host) return;
    HostHandleBlock* block = EffectHandle(*host, handle, "host_dispose_handle");
    if (!block) return;
    // A locked handle is noted but freed all the same, so pointers obtained by locking it are
    // invalid afterwards.
    if (block->lockCount > 0) LedgerMisuse(*host, "host_dispose_handle was given a handle that is still locked");
    FreeHandle(*host, handle);
    host->ledger.handlesDisposed++;
}

A_u_longlong HandleSizeCallback(PF_Handle handle)
{
    LockedHost host = LockCurrentHost();
    if (!host) return 0;
    HostHandleBlock* block = EffectHandle(*host, handle, "host_get_handle_size");
    return block ? block->size : 0;
}

}  // namespace

PF_Handle NewHostHandle(Host& host, A_u_longlong size)
{
    std::lock_guard guard(host.mutex);
    PF_Handle handle = MakeHandle(host, size);
    if (!handle) throw std::bad_alloc();
    return handle;
}

// Takes no lock itself; the callbacks here call it with the host locked. The pointer is valid
// until the handle is freed.
HostHandleBlock* FindHandle(Host& host, PF_Handle handle)
{
    auto found = host.handles.find(handle);
    return found == host.handles.end() ? nullptr : found->second.get();
}

void FreeAllHandles(Host& host)
{
    for (auto& [handle, block] : host.handles) std::free(block->data);
    host.handles.clear();
}

PF_UtilCallbacks HostUtilCallbacks()
{
    PF_UtilCallbacks utils{};
    utils.host_new_handle = NewHandleCallback;
    utils.host_lock_handle = LockHandleCallback;
    utils.host_unlock_handle = UnlockHandleCallback;
    utils.host_dispose_handle = DisposeHandleCallback;
    utils.host_get_handle_size = HandleSizeCallback;
    utils.ansi = HostAnsiCallbacks();
    return utils;
}

}  // namespace hostapp
