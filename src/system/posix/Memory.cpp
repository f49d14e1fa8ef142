#include "system/Memory.h"

#include <sys/mman.h>

#include <cstdint>

namespace sys {

namespace {
constexpr std::uintptr_t HugePage = std::uintptr_t{2} << 20;

std::uintptr_t RoundUp(std::uintptr_t value) { return (value + HugePage - 1) & ~(HugePage - 1); }
} // namespace

void* AllocateLarge(std::size_t bytes) noexcept
{
    // One huge page more than needed, so that a 2 MiB boundary lies inside;
    // the unaligned ends are handed back.
    const std::uintptr_t length = RoundUp(bytes);
    void* mapped = mmap(nullptr, length + HugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        return nullptr;
    const auto start = reinterpret_cast<std::uintptr_t>(mapped);
    const std::uintptr_t aligned = RoundUp(start);
    if (aligned > start)
        munmap(mapped, aligned - start);
    if (const std::uintptr_t tail = start + length + HugePage - (aligned + length); tail > 0)
        munmap(reinterpret_cast<void*>(aligned + length), tail);
    madvise(reinterpret_cast<void*>(aligned), length, MADV_HUGEPAGE); // refused where there are none: plain pages
    return reinterpret_cast<void*>(aligned);
}

void FreeLarge(void* memory, std::size_t bytes) noexcept
{
    munmap(memory, RoundUp(bytes));
}

} // namespace sys
