#pragma once
// The reader's second stage: the pixels, decoded into the picture as the
// bytes come, a piece at a time or all at once. Private to the reader.
#include "Headers.h"

#include <cstdint>
#include <memory>
#include <span>

namespace bmp {

// The depths the reader reads, each with a row decoder of its own.
struct Depth {
    std::uint16_t bits;
    bool paletted; // a colour table names the colours
};
// Null for a depth the reader does not read.
const Depth* FindDepth(std::uint16_t bits);

// Where decoding stands after the bytes it was given.
enum class Progress {
    MoreNeeded,      // what is left of the bytes is not a whole row or token
    PictureComplete, // every row, or the end-of-picture code
    InputEnded,      // the bytes ended first: the rest of the picture is black
};

class PixelDecoder {
public:
    virtual ~PixelDecoder() = default;
    // Decodes from the next byte of the pixel data on; `last` says that no
    // bytes follow these. Returns how many it used: all of them unless more
    // are needed. MoreNeeded is never returned for the last bytes.
    virtual std::size_t Decode(std::span<const std::uint8_t> bytes, bool last, Progress& progress) = 0;
};

// A decoder for the prepared picture, writing into `picture`, which it
// makes the right size.
std::unique_ptr<PixelDecoder> MakePixelDecoder(const Prepared& prepared, Picture& picture);

} // namespace bmp
