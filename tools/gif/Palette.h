#pragma once
// A palette of its own for each frame of an animation, for a GIF: the
// frame's colours gathered at 6 bits a channel, a median cut for the first
// frame, refined by k-means from the frame before for the ones after (the
// frames of a turn differ a little from one to the next, so one or two
// rounds from there are as good as many from nothing). No dithering: the
// frames stay exact where they are flat, and LZW packs them smaller.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace gifpalette {

constexpr int Colours = 256;

struct TRgb {
    std::uint8_t R = 0, G = 0, B = 0;
};

struct TIndexedFrame {
    std::array<TRgb, Colours> Palette; // the entries not used are black
    int Used = 0;                      // the entries used, from the first
    std::vector<std::uint8_t> Indices; // one a pixel, in the pixels' order
};

class TPaletteMaker {
public:
    TPaletteMaker();
    // `pixels`: `count` pixels of `channels` bytes each (red, green, blue
    // first; a fourth is ignored), given at most `colours` entries.
    const TIndexedFrame& Index(const std::uint8_t* pixels, std::size_t count, int channels, int colours = Colours);

private:
    struct TCell {
        std::uint32_t Key;
        float R, G, B; // the mean of the frame's pixels in it
        float Weight;
    };
    void Gather(const std::uint8_t* pixels, std::size_t count, int channels);
    void MedianCut(int colours);
    void Refine(int rounds);
    void Assign();

    // By 18-bit key (6 bits a channel): pixels and their sums.
    std::vector<std::uint32_t> inCell, sumR, sumG, sumB;
    std::vector<std::uint32_t> touched;
    std::vector<TCell> cells;
    std::vector<std::uint8_t> indexOfKey, indexOfCell;
    bool assigned = false; // indexOfCell is for these cells
    std::vector<std::array<float, 3>> centres; // the palette while it is refined
    bool first = true;
    TIndexedFrame frame;
};

} // namespace gifpalette
