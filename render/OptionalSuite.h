// A host suite that a render can do without: acquired from the basic suite when the host
// has it, released when the holder goes out of scope, and simply absent otherwise.
#pragma once
#include "SPBasic.h"

template <typename Suite>
class OptionalSuite {
public:
    OptionalSuite(const SPBasicSuite* basic, const char* name, A_long version)
        : basic_(basic), name_(name), version_(version)
    {
        const void* suite = nullptr;
        acquired_ = basic_ && basic_->AcquireSuite(name_, version_, &suite) == kSPNoError;
        suite_ = acquired_ ? static_cast<const Suite*>(suite) : nullptr;
    }
    ~OptionalSuite()
    {
        if (acquired_) basic_->ReleaseSuite(name_, version_);
    }
    OptionalSuite(const OptionalSuite&) = delete;
    OptionalSuite& operator=(const OptionalSuite&) = delete;

    explicit operator bool() const { return suite_ != nullptr; }
    const Suite* operator->() const { return suite_; }
    const Suite* get() const { return suite_; }

private:
    const SPBasicSuite* basic_;
    const char* name_;
    A_long version_;
    bool acquired_;
    const Suite* suite_;
};
