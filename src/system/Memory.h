#pragma once
// Large blocks of memory straight from the system: zero filled, page
// aligned (on Linux to 2 MiB, with huge pages where the kernel has them).
#include <cstddef>

namespace sys {

// Null when the memory cannot be had.
void* AllocateLarge(std::size_t bytes) noexcept;
void FreeLarge(void* memory, std::size_t bytes) noexcept;

} // namespace sys
