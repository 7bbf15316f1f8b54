// Records in host memory handles. Every lock is paired with an unlock before returning, and
// no copy reaches past the handle's size as the host reports it.
#pragma once
#include <cstddef>
#include "AE_Effect.h"
#include "params/RecordKinds.h"

// A new handle holding size bytes of data. When the host refuses the handle, *handle is null
// and the result PF_Err_OUT_OF_MEMORY.
PF_Err NewRecordHandle(PF_InData* in_data, const void* data, std::size_t size, PF_Handle* handle);

// A new handle holding the default record of the kind.
PF_Err NewDefaultRecord(PF_InData* in_data, RecordKind kind, PF_Handle* handle);

// Copies the first size bytes of the handle into data, zero past the handle's end.
// False, with data untouched, when there is no handle or it cannot be locked.
bool ReadHandleBytes(PF_InData* in_data, PF_Handle handle, void* data, std::size_t size);

// Copies size bytes of data into the handle, as far as the handle reaches. False as for reading.
bool WriteHandleBytes(PF_InData* in_data, PF_Handle handle, const void* data, std::size_t size);

std::size_t HandleSize(PF_InData* in_data, PF_Handle handle);
