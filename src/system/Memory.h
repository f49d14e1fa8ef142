#pragma once
// Large blocks of memory straight from the system: aligned to 2 MiB, zero
// filled, and given huge pages where the system has them.
#include <cstddef>

namespace sys {

// Null when the memory cannot be had.
void* AllocateLarge(std::size_t bytes) noexcept;
void FreeLarge(void* memory, std::size_t bytes) noexcept;

} // namespace sys
