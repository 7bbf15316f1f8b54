// A record in a host handle, locked for the life of the object (or until Unlock). Every lock
// is paired with an unlock, whatever the lock gave; a lock that gives nothing, or a handle too
// small for the record, yields no record.
#pragma once
#include "AE_Effect.h"

template <typename Record>
class LockedRecord {
public:
    LockedRecord(PF_InData* in_data, PF_Handle handle) : in_data_(in_data), handle_(handle)
    {
        if (!handle_) return;
        void* data = in_data_->utils->host_lock_handle(handle_);
        if (data && in_data_->utils->host_get_handle_size(handle_) >= sizeof(Record))
            record_ = static_cast<Record*>(data);
    }
    ~LockedRecord() { Unlock(); }
    LockedRecord(const LockedRecord&) = delete;
    LockedRecord& operator=(const LockedRecord&) = delete;

    void Unlock()
    {
        if (handle_) in_data_->utils->host_unlock_handle(handle_);
        handle_ = nullptr;
        record_ = nullptr;
    }
    Record* get() const { return record_; }

private:
    PF_InData* in_data_;
    PF_Handle handle_;
    Record* record_ = nullptr;
};
