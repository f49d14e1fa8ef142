#pragma once
// A looping GIF written a frame at a time, in memory that does not grow with
// the frames: each frame with a palette of its own (Palette.h), only its
// box of changed pixels stored, and within it the pixels the frame before
// already shows as well as the palette would left transparent. The bytes go
// out as they are made.
#include "Palette.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <utility>
#include <vector>

namespace gifwriter {

class TGifWriter {
public:
    using TSink = std::function<void(std::span<const std::uint8_t>)>;
    // Every frame shows for `delayCentiseconds`; the animation loops for ever.
    TGifWriter(int width, int height, int delayCentiseconds, TSink sink);

    // A whole frame: width x height pixels of `channels` bytes (RGB or RGBA,
    // alpha ignored), rows from the top.
    void Add(const std::uint8_t* pixels, int channels);
    // The file's end.
    void Finish();

    long Frames() const { return frames; }

private:
    struct TBox {
        int X = 0, Y = 0, Width = 0, Height = 0;
    };
    TBox ChangedBox(const std::uint8_t* pixels, int channels) const;
    // `transparent`: the transparent entry, or -1 for none.
    void WriteFrame(const TBox& box, const gifpalette::TIndexedFrame& indexed, int transparent);
    // Pixels as LZW codes of `symbolBits`-bit symbols in sub-blocks, into
    // `into`; a pixel with an alternate takes whichever symbol makes the
    // longer string.
    void Lzw(const std::vector<std::uint8_t>& indices, const std::vector<std::int16_t>& alternates, int symbolBits,
             std::vector<std::uint8_t>& into);

    int width, height, delay;
    TSink sink;
    long frames = 0;
    gifpalette::TPaletteMaker palettes;
    std::vector<std::uint8_t> previous; // the last frame given, RGB
    std::vector<std::uint8_t> shown;    // what the GIF shows after it, RGB
    std::vector<std::uint8_t> changed, boxIndices;
    std::vector<std::int16_t> boxAlternates; // another entry that shows the same, or -1
    std::vector<std::pair<std::uint32_t, std::uint8_t>> exactEntries; // the palette by colour
    std::vector<std::uint8_t> swappedIndices;
    std::vector<std::int16_t> swappedAlternates;
    std::vector<std::uint16_t> codes; // the LZW table: prefix x 256 + byte -> code
    std::vector<std::uint8_t> lzwBits, packedTransparent, packedOwn;
    std::vector<std::uint8_t> out;
};

} // namespace gifwriter
