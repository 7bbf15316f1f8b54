// One visible pixel of an emitter layer, in full-resolution composition pixels.
#pragma once
#include <memory>
#include <new>
#include <utility>
#include <vector>

struct EmitterSample {
    float x, y;
    float red, green, blue;
    float alpha;  // greater than 0.01
};

// Leaves new elements uninitialised, so that a list sized up front is first touched by the
// workers that fill it rather than zeroed by one thread.
template <typename T>
struct UninitialisedAllocator : std::allocator<T> {
    UninitialisedAllocator() noexcept = default;
    template <typename U>
    UninitialisedAllocator(const UninitialisedAllocator<U>&) noexcept
    {
    }
    template <typename U>
    void construct(U* p) noexcept
    {
        ::new ((void*)p) U;
    }
    template <typename U, typename... Args>
    void construct(U* p, Args&&... args)
    {
        ::new ((void*)p) U(std::forward<Args>(args)...);
    }
};

// In scan order: rows from the top, columns from the left; a sample index refers to this order.
typedef std::vector<EmitterSample, UninitialisedAllocator<EmitterSample>> EmitterSampleList;
