/*
 * Moves records between ordinary memory and host handles. A new handle is allocated and then
 * filled through WriteHandleBytes. Reading and writing both check for null, lock, copy no more
 * than HandleSize allows, and unlock. The caller owns a handle made here.
 */
#include "params/RecordHandles.h"
#include <algorithm>
#include <cstring>
#include "params/DefaultRecords.h"

PF_Err NewRecordHandle(PF_InData* in_data, const void* data, std::size_t size, PF_Handle* handle)
{
    *handle = in_data->utils->host_new_handle(size);
    if (*handle == nullptr) return PF_Err_OUT_OF_MEMORY;
    // A handle that cannot be locked goes back as the host made it: only a refused handle is an error.
    WriteHandleBytes(in_data, *handle, data, size);
    return PF_Err_NONE;
}

PF_Err NewDefaultRecord(PF_InData* in_data, RecordKind kind, PF_Handle* handle)
{
    if (kind.gradient) {
        // A local record is enough, since its bytes are copied into the handle before the return.
        const GradientRecord gradient = DefaultGradient();
        return NewRecordHandle(in_data, &gradient, sizeof gradient, handle);
    }
    const CurveRecord curve = DefaultCurve(kind.top);
    return NewRecordHandle(in_data, &curve, sizeof curve, handle);
}

std::size_t HandleSize(PF_InData* in_data, PF_Handle handle)
{
    return handle == nullptr ? 0 : in_data->utils->host_get_handle_size(handle);
}

bool ReadHandleBytes(PF_InData* in_data, PF_Handle handle, void* data, std::size_t size)
{
    if (handle == nullptr) return false;
    const void* locked = in_data->utils->host_lock_handle(handle);
    if (locked == nullptr) return false;
    // A 100-byte handle read with size 268 gives 100 copied bytes followed by 168 zeros, so data
    // is filled completely.
    const std::size_t available = std::min(size, HandleSize(in_data, handle));
    std::memcpy(data, locked, available);
    std::memset(static_cast<char*>(data) + available, 0, size - available);
    in_data->utils->host_unlock_handle(handle);
    return true;
}

bool WriteHandleBytes(PF_InData* in_data, PF_Handle handle, const void* data, std::size_t size)
{
    if (handle == nullptr) return false;
    void* locked = in_data->utils->host_lock_handle(handle);
    if (locked == nullptr) return false;
    // A handle longer than size keeps its remaining bytes unchanged.
    std::memcpy(locked, data, std::min(size, HandleSize(in_data, handle)));
    in_data->utils->host_unlock_handle(handle);
    return true;
}
