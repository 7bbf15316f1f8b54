// List blocks: plain heap blocks, or huge-page-aligned ones advised as such when large.
#include "particles/UninitialisedAllocator.h"
#include <sys/mman.h>

namespace {

constexpr size_t HUGE_PAGE = (size_t)2 << 20;
constexpr size_t LARGE_BLOCK = (size_t)4 << 20;  // below this the few pages saved do not pay
constexpr size_t CACHE_LINE = 64;  // smaller blocks start on a line, so a run of a line's worth is one line

size_t RoundUpToHugePage(size_t bytes) { return (bytes + HUGE_PAGE - 1) / HUGE_PAGE * HUGE_PAGE; }

}  // namespace

void* AllocateListBlock(size_t bytes)
{
    if (bytes < LARGE_BLOCK) return ::operator new(bytes, std::align_val_t{CACHE_LINE});
    const size_t rounded = RoundUpToHugePage(bytes);
    void* block = ::operator new(rounded, std::align_val_t{HUGE_PAGE});
    // Only advice: without huge pages the block works the same with ordinary ones.
    madvise(block, rounded, MADV_HUGEPAGE);
    return block;
}

void FreeListBlock(void* block, size_t bytes) noexcept
{
    if (bytes < LARGE_BLOCK)
        ::operator delete(block, std::align_val_t{CACHE_LINE});
    else
        ::operator delete(block, std::align_val_t{HUGE_PAGE});
}
