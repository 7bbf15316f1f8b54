// An allocator that leaves new elements uninitialised, so that a list sized up front is first
// touched by the workers that fill it rather than zeroed by one thread.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>

// Blocks of many megabytes are backed by huge pages where the system offers them: a frame's
// sample lists are fresh memory, and touching them page by page costs more than filling them.
// Every block starts on a cache line.
void* AllocateListBlock(size_t bytes);
void FreeListBlock(void* block, size_t bytes) noexcept;

template <typename T>
struct UninitialisedAllocator : std::allocator<T> {
    UninitialisedAllocator() noexcept = default;
    template <typename U>
    UninitialisedAllocator(const UninitialisedAllocator<U>&) noexcept
    {
    }
    T* allocate(size_t n)
    {
        if (n > SIZE_MAX / sizeof(T)) throw std::bad_array_new_length();
        return static_cast<T*>(AllocateListBlock(n * sizeof(T)));
    }
    void deallocate(T* p, size_t n) noexcept { FreeListBlock(p, n * sizeof(T)); }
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
