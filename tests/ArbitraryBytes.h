// The bytes of a record, and of the block behind a host handle, for comparing stored forms.
#pragma once
#include <vector>
#include "app/hosting/Host.h"

using Bytes = std::vector<unsigned char>;

template <typename Record>
Bytes BytesOf(const Record& record)
{
    const auto* p = reinterpret_cast<const unsigned char*>(&record);
    return {p, p + sizeof record};
}

// Empty when the host holds no such handle.
inline Bytes HandleBytes(hostapp::Host& host, PF_Handle handle)
{
    const hostapp::HostHandleBlock* block = hostapp::FindHandle(host, handle);
    if (block == nullptr) return {};
    const auto* p = static_cast<const unsigned char*>(block->data);
    return {p, p + block->size};
}
