#include "system/Memory.h"

#include <windows.h>

namespace sys {

// Committed at once and zero filled; Windows gives large pages only to
// programs with the right to lock memory, so these are plain pages.
void* AllocateLarge(std::size_t bytes) noexcept
{
    return VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
}

void FreeLarge(void* memory, std::size_t) noexcept
{
    VirtualFree(memory, 0, MEM_RELEASE);
}

} // namespace sys
