#pragma once
// Pictures and streams the tests and benchmarks build, beside the BMP
// writer: a repeatable noise, pictures of few levels made of it, and an
// RLE8 or RLE4 stream of every kind of token.
#include "bmp_writer.h"

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace bmpfixtures {

// A linear congruential generator: the same numbers for the same seed on
// every machine.
struct TNoise {
    std::uint32_t seed;
    std::uint32_t Next()
    {
        seed = seed * 1103515245u + 12345u;
        return seed;
    }
    // From 0 to below - 1.
    unsigned Below(unsigned below) { return (Next() >> 8) % below; }
    std::uint8_t Byte() { return static_cast<std::uint8_t>(Next() >> 24); }
};

// RGB pixels in 16 levels of one colour ramp: noise that an 8-bit table and
// run-length coding keep, as large as the pixels themselves.
inline std::vector<std::uint8_t> NoisePicture(int width, int height, TNoise& noise)
{
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * height * 3);
    for (std::size_t i = 0; i < rgb.size(); i += 3) {
        const std::uint8_t level = static_cast<std::uint8_t>(noise.Byte() & 0xF0);
        rgb[i] = level;
        rgb[i + 1] = static_cast<std::uint8_t>(255 - level);
        rgb[i + 2] = static_cast<std::uint8_t>(level / 2);
    }
    return rgb;
}

namespace detail {
inline void Put32(std::vector<std::uint8_t>& file, std::size_t at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        file[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}
} // namespace detail

// A whole RLE8 (or RLE4) file of width x height whose stream has tokens of
// every kind: absolute runs, encoded runs, deltas across and down, ends of
// rows, and after the end of the picture a run that must change nothing.
inline std::vector<std::uint8_t> EveryTokenRunLength(int width, int height, bool fourBit, TNoise& noise)
{
    std::vector<std::uint8_t> file =
        bmpwriter::Encode(1, 1, {0, 0, 0}, fourBit ? bmpwriter::Variant::Rle4 : bmpwriter::Variant::Rle8);
    file.resize(14 + 40);
    detail::Put32(file, 18, static_cast<std::uint32_t>(width));
    detail::Put32(file, 22, static_cast<std::uint32_t>(height));
    const unsigned colours = fourBit ? 16 : 256;
    detail::Put32(file, 46, colours);
    for (unsigned i = 0; i < colours; ++i)
        file.insert(file.end(), {std::uint8_t(i * 7), std::uint8_t(255 - i), std::uint8_t(i * 3), 0});
    detail::Put32(file, 10, static_cast<std::uint32_t>(file.size()));
    for (int row = 0; row < height; ++row) {
        for (int x = 0; x < width;) {
            const unsigned kind = noise.Below(10);
            if (kind < 4) { // absolute run, padded to 16 bits
                const unsigned count = 3 + noise.Below(253);
                const unsigned bytes = fourBit ? (count + 1) / 2 : count;
                file.insert(file.end(), {0, std::uint8_t(count)});
                for (unsigned i = 0; i < bytes + bytes % 2; ++i)
                    file.push_back(std::uint8_t(noise.Below(256)));
                x += int(count);
            } else if (kind < 9) { // encoded run
                const unsigned count = 1 + noise.Below(64);
                file.insert(file.end(), {std::uint8_t(count), std::uint8_t(noise.Below(256))});
                x += int(count);
            } else { // delta: uneven, and now and then down a row
                const unsigned dx = noise.Below(40), dy = noise.Below(8) == 0 ? 1 : 0;
                file.insert(file.end(), {0, 2, std::uint8_t(dx), std::uint8_t(dy)});
                x += int(dx);
                row += int(dy);
            }
        }
        file.insert(file.end(), {0, 0});
    }
    file.insert(file.end(), {0, 1, 200, 9, 200, 9});
    return file;
}

} // namespace bmpfixtures
