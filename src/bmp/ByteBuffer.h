#pragma once
// A byte vector for pictures and file bytes alike, whose new elements are
// left uninitialised: the reader writes every byte of a picture itself, and
// zero-filling tens of megabytes first would cost as much again as the
// decoding.
//
// Large buffers come straight from the kernel, 2 MiB aligned and marked for
// transparent huge pages where the kernel offers them: the first touch of a
// fresh page is what a big picture costs most, and one 2 MiB page costs
// about what one 4 KiB page does. Such memory also comes zero-filled.
#include "system/Memory.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

namespace bmp {

// Buffers of at least this many bytes are large.
constexpr std::size_t LargeBufferBytes = std::size_t{2} << 20;

template <class T>
struct DefaultInitAllocator : std::allocator<T> {
    template <class U>
    struct rebind {
        using other = DefaultInitAllocator<U>;
    };
    DefaultInitAllocator() = default;
    template <class U>
    DefaultInitAllocator(const DefaultInitAllocator<U>&) noexcept {}

    T* allocate(std::size_t count)
    {
        if (count * sizeof(T) < LargeBufferBytes)
            return std::allocator<T>::allocate(count);
        if (void* memory = sys::AllocateLarge(count * sizeof(T)))
            return static_cast<T*>(memory);
        throw std::bad_alloc();
    }
    void deallocate(T* memory, std::size_t count) noexcept
    {
        if (count * sizeof(T) < LargeBufferBytes)
            std::allocator<T>::deallocate(memory, count);
        else
            sys::FreeLarge(memory, count * sizeof(T));
    }

    template <class U>
    void construct(U* place) noexcept
    {
        ::new (static_cast<void*>(place)) U;
    }
    template <class U, class... Args>
    void construct(U* place, Args&&... args)
    {
        ::new (static_cast<void*>(place)) U(std::forward<Args>(args)...);
    }
};

using ByteBuffer = std::vector<std::uint8_t, DefaultInitAllocator<std::uint8_t>>;

// A buffer of `bytes` bytes, all zero: large ones are zero as they come.
// Whether a buffer of this many bytes comes zero-filled from the system.
inline bool ComesZeroed(std::size_t bytes) { return bytes >= LargeBufferBytes; }

inline ByteBuffer ZeroedBuffer(std::size_t bytes)
{
    ByteBuffer buffer(bytes);
    if (!ComesZeroed(bytes))
        std::fill(buffer.begin(), buffer.end(), 0);
    return buffer;
}

} // namespace bmp
