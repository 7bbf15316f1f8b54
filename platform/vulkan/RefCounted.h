// Reference counting for the stand-in's objects, and a holder that keeps one reference.
#pragma once
#include <atomic>
#include <utility>
#include "platform/D3D11.h"

template <typename Interface>
class RefCounted : public Interface {
public:
    UINT AddRef() override { return ++refs_; }
    UINT Release() override
    {
        const UINT left = --refs_;
        if (left == 0) delete this;
        return left;
    }

private:
    std::atomic<UINT> refs_{1};
};

// Holds one reference to an object, taken on copy and given back on destruction.
template <typename T>
class Ref {
public:
    Ref() = default;
    // Takes over a reference the caller already holds.
    static Ref Adopt(T* object)
    {
        Ref ref;
        ref.object_ = object;
        return ref;
    }
    // Takes a reference of its own.
    static Ref Share(T* object)
    {
        if (object) object->AddRef();
        return Adopt(object);
    }
    Ref(const Ref& other) : object_(other.object_)
    {
        if (object_) object_->AddRef();
    }
    Ref(Ref&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
    Ref& operator=(Ref other) noexcept
    {
        std::swap(object_, other.object_);
        return *this;
    }
    ~Ref()
    {
        if (object_) object_->Release();
    }
    T* get() const { return object_; }
    T* operator->() const { return object_; }
    explicit operator bool() const { return object_ != nullptr; }
    // Hands the reference to the caller.
    T* Detach() { return std::exchange(object_, nullptr); }

private:
    T* object_ = nullptr;
};
