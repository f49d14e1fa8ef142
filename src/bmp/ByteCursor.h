#pragma once
// A read position over bytes in memory. Every read is checked against the
// end; reading past it throws CursorOverrun, so callers check Has() first
// wherever running short has a meaning of its own.
#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>

namespace bmp {

struct CursorOverrun : std::out_of_range {
    CursorOverrun() : std::out_of_range("read past the end of the data") {}
};

class ByteCursor {
public:
    explicit ByteCursor(std::span<const std::uint8_t> bytes) : bytes(bytes) {}

    std::size_t Position() const { return position; }
    std::size_t Remaining() const { return bytes.size() - position; }
    bool Has(std::size_t count) const { return count <= Remaining(); }
    // The bytes from here on, not taken.
    std::span<const std::uint8_t> Rest() const { return bytes.subspan(position); }

    void Seek(std::size_t to)
    {
        if (to > bytes.size())
            throw CursorOverrun();
        position = to;
    }
    void Skip(std::size_t count) { Seek(position + Need(count)); }

    std::uint8_t U8() { return Take(1)[0]; }
    std::uint16_t U16()
    {
        const auto b = Take(2);
        return static_cast<std::uint16_t>(b[0] | b[1] << 8);
    }
    std::uint32_t U32()
    {
        const auto b = Take(4);
        return b[0] | b[1] << 8 | b[2] << 16 | static_cast<std::uint32_t>(b[3]) << 24;
    }
    std::int32_t S32() { return static_cast<std::int32_t>(U32()); }

    // The next `count` bytes, and the position moves past them.
    std::span<const std::uint8_t> Take(std::size_t count)
    {
        const auto taken = bytes.subspan(position, Need(count));
        position += count;
        return taken;
    }
    // Up to `count` bytes: fewer where the data ends first.
    std::span<const std::uint8_t> TakeUpTo(std::size_t count)
    {
        return Take(count < Remaining() ? count : Remaining());
    }

private:
    std::size_t Need(std::size_t count) const
    {
        if (!Has(count))
            throw CursorOverrun();
        return count;
    }

    std::span<const std::uint8_t> bytes;
    std::size_t position = 0;
};

} // namespace bmp
