#pragma once
// Writes RGB pictures as BMP files in the variants the greeting reads; used
// by the picture maker, the tests and the benchmarks.
#include <algorithm>
#include <cstdint>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace bmpwriter {

enum class Variant { Rgb24, Rgb24TopDown, Pal8, Rle8, Pal4, Rle4, Pal1, BitFields32, BitFields16, Rgb32 };

namespace detail {
inline void U16(std::vector<std::uint8_t>& out, unsigned value)
{
    out.push_back(value & 0xFF);
    out.push_back((value >> 8) & 0xFF);
}
inline void U32(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    U16(out, value & 0xFFFF);
    U16(out, value >> 16);
}
} // namespace detail

// rgb: width * height * 3 bytes, top row first.
inline std::vector<std::uint8_t> Encode(int width, int height, const std::vector<std::uint8_t>& rgb, Variant variant)
{
    using namespace detail;
    const bool rle = variant == Variant::Rle8 || variant == Variant::Rle4;
    const int bits = variant == Variant::Pal1                                   ? 1
                     : variant == Variant::Pal4 || variant == Variant::Rle4     ? 4
                     : variant == Variant::Pal8 || variant == Variant::Rle8     ? 8
                     : variant == Variant::BitFields16                          ? 16
                     : variant == Variant::Rgb24 || variant == Variant::Rgb24TopDown ? 24
                                                                                : 32;
    const bool topDown = variant == Variant::Rgb24TopDown;
    const bool bitFields = variant == Variant::BitFields32 || variant == Variant::BitFields16;

    // Colour table: the picture's own colours, in order of first use.
    std::map<std::uint32_t, unsigned> index;
    std::vector<std::uint32_t> table;
    const auto colourAt = [&](int x, int y) {
        const std::uint8_t* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
        return std::uint32_t{p[0]} << 16 | p[1] << 8 | p[2];
    };
    if (bits <= 8) {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (index.emplace(colourAt(x, y), static_cast<unsigned>(table.size())).second)
                    table.push_back(colourAt(x, y));
        if (table.size() > (1u << bits))
            throw std::invalid_argument("too many colours for the colour table");
    }

    // Pixel data, rows bottom-up unless top-down.
    std::vector<std::uint8_t> pixels;
    for (int r = 0; r < height; ++r) {
        const int y = topDown ? r : height - 1 - r;
        if (rle) {
            for (int x = 0; x < width;) {
                int run = 1;
                while (x + run < width && run < 255 && colourAt(x + run, y) == colourAt(x, y))
                    ++run;
                const unsigned value = index[colourAt(x, y)];
                pixels.push_back(static_cast<std::uint8_t>(run));
                pixels.push_back(static_cast<std::uint8_t>(bits == 4 ? value << 4 | value : value));
                x += run;
            }
            pixels.push_back(0);
            pixels.push_back(r == height - 1 ? 1 : 0);
            continue;
        }
        const size_t rowStart = pixels.size();
        for (int x = 0; x < width; ++x) {
            const std::uint32_t c = colourAt(x, y);
            const std::uint8_t red = c >> 16, green = (c >> 8) & 0xFF, blue = c & 0xFF;
            if (bits <= 8) {
                const unsigned perByte = 8 / bits;
                if (x % perByte == 0)
                    pixels.push_back(0);
                pixels.back() |= static_cast<std::uint8_t>(index[c] << (8 - bits * (1 + x % perByte)));
            } else if (bits == 16) {
                U16(pixels, (red >> 3) << 11 | (green >> 2) << 5 | (blue >> 3)); // 5-6-5
            } else {
                pixels.insert(pixels.end(), {blue, green, red});
                if (bits == 32)
                    pixels.push_back(0xFF);
            }
        }
        while ((pixels.size() - rowStart) % 4 != 0)
            pixels.push_back(0);
    }

    const std::uint32_t masksSize = bitFields ? 12 : 0;
    const std::uint32_t tableSize = static_cast<std::uint32_t>(table.size()) * 4;
    const std::uint32_t offset = 14 + 40 + masksSize + tableSize;
    std::vector<std::uint8_t> file{'B', 'M'};
    U32(file, offset + static_cast<std::uint32_t>(pixels.size()));
    U32(file, 0);
    U32(file, offset);
    U32(file, 40);
    U32(file, static_cast<std::uint32_t>(width));
    U32(file, static_cast<std::uint32_t>(topDown ? -height : height));
    U16(file, 1);
    U16(file, bits);
    U32(file, rle ? (bits == 8 ? 1 : 2) : bitFields ? 3 : 0);
    U32(file, static_cast<std::uint32_t>(pixels.size()));
    U32(file, 2835);
    U32(file, 2835);
    U32(file, static_cast<std::uint32_t>(table.size()));
    U32(file, 0);
    if (variant == Variant::BitFields32) {
        U32(file, 0x00FF0000);
        U32(file, 0x0000FF00);
        U32(file, 0x000000FF);
    } else if (variant == Variant::BitFields16) {
        U32(file, 0xF800);
        U32(file, 0x07E0);
        U32(file, 0x001F);
    }
    for (const std::uint32_t c : table)
        U32(file, c); // B, G, R, 0 in the file
    file.insert(file.end(), pixels.begin(), pixels.end());
    return file;
}

// Writes an encoded file whole; false when it could not be written.
inline bool Save(const std::string& path, const std::vector<std::uint8_t>& file)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    out.close();
    return static_cast<bool>(out);
}

} // namespace bmpwriter
