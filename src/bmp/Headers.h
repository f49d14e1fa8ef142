#pragma once
// The reader's first stage: the file header, the bitmap header, the masks
// and the colour table, checked, and where the pixels start. Private to
// the reader.
#include "BmpReader.h"

#include <array>
#include <cstdint>
#include <span>

namespace bmp {

// The bitmap header's compression field, as Windows numbers it.
enum Compression : std::uint32_t { Uncompressed = 0, Rle8 = 1, Rle4 = 2, BitFields = 3, AlphaBitFields = 6 };

struct Header {
    std::uint32_t size = 0;
    std::int64_t width = 0;
    std::int64_t height = 0; // negative: rows stored top-down
    std::uint16_t planes = 0;
    std::uint16_t bitCount = 0;
    std::uint32_t compression = Uncompressed;
    std::uint32_t coloursUsed = 0;
    std::array<std::uint32_t, 3> masks{};
    bool masksInHeader = false;
    bool core = false; // the 12-byte OS/2 1.x header: 3-byte colour table entries
};

struct Layout {
    std::int32_t width = 0;
    std::int32_t height = 0;
    bool topDown = false;
};

// One colour per possible index, as R | G << 8 | B << 16 (the output's byte
// order); indices past the file's table are black.
using Palette = std::array<std::uint32_t, 256>;

// A colour channel of a masked pixel.
struct Channel {
    std::uint32_t mask = 0;
    int shift = 0;
    std::uint32_t maximum = 0; // mask >> shift

    explicit Channel(std::uint32_t mask); // throws for bits not in one run

    // The channel's value scaled to 0..255, rounded to nearest.
    std::uint8_t Of(std::uint32_t pixel) const
    {
        if (maximum == 0)
            return 0;
        const std::uint64_t value = (pixel & mask) >> shift;
        return static_cast<std::uint8_t>((value * 255 + maximum / 2) / maximum);
    }
};

// Everything before the pixels, checked, and where the pixels start.
struct Prepared {
    Header header;
    Layout layout;
    Palette palette{};
    std::array<Channel, 3> channels{Channel(0), Channel(0), Channel(0)};
    std::uint64_t pixelStart = 0;

    bool RunLength() const { return header.compression == Rle8 || header.compression == Rle4; }
};

// The bytes of the head of the file (all of it, or at least its first 64
// KiB) and the file's size.
Prepared ReadHeaders(std::span<const std::uint8_t> head, std::uint64_t fileSize);

// How much of the file ReadHeaders needs to see.
constexpr std::size_t HeaderBytes = 64u << 10;

} // namespace bmp
