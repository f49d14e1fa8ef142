/*
 * Encodes an RGB picture in memory as a complete BMP file, and saves such bytes to disk. Encode
 * turns the variant into a Format, collects a colour table for depths up to 8 bits, and writes the
 * rows to a buffer of their own. The headers come after that, because they state the pixel data's
 * size and offset; the pixels are then appended. Row writers look colours up in the table, so it
 * must be built from the same picture first.
 */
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
// BMP numbers are little-endian: 0x1234 is stored as 34 12. Bits above the lower sixteen are
// dropped.
inline void U16(std::vector<std::uint8_t>& out, unsigned value)
{
    out.push_back(value & 0xFF);
    out.push_back((value >> 8) & 0xFF);
}
// Low half first, so 0x00FF0000 becomes 00 00 FF 00. Negative numbers arrive already converted to
// their two's complement form.
inline void U32(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    U16(out, value & 0xFFFF);
    U16(out, value >> 16);
}
} // namespace detail

namespace detail {

struct Format {
    int bits = 24;
    bool runLength = false, topDown = false, bitFields = false;
};

inline Format FormatOf(Variant variant)
{
    Format format;
    format.runLength = variant == Variant::Rle8 || variant == Variant::Rle4;
    // Rgb32 is what remains for the final 32. It differs from BitFields32 only in bitFields, and
    // so in having no masks and another compression code.
    format.bits = variant == Variant::Pal1                                        ? 1
                  : variant == Variant::Pal4 || variant == Variant::Rle4          ? 4
                  : variant == Variant::Pal8 || variant == Variant::Rle8          ? 8
                  : variant == Variant::BitFields16                               ? 16
                  : variant == Variant::Rgb24 || variant == Variant::Rgb24TopDown ? 24
                                                                                  : 32;
    format.topDown = variant == Variant::Rgb24TopDown;
    format.bitFields = variant == Variant::BitFields32 || variant == Variant::BitFields16;
    return format;
}

// The picture's colours, as 0xRRGGBB, and where to find them.
class Colours {
public:
    // Keeps a reference to rgb, not a copy, so the vector must outlive this object.
    Colours(int width, const std::vector<std::uint8_t>& rgb) : width(width), rgb(rgb) {}
    std::uint32_t At(int x, int y) const
    {
        // Widening y first keeps the product out of int range limits. In a picture 2 wide, pixel
        // (1, 1) starts at byte (1 * 2 + 1) * 3 = 9. Coordinates are not checked here; callers
        // stay within the picture.
        const std::uint8_t* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
        return std::uint32_t{p[0]} << 16 | p[1] << 8 | p[2];
    }

private:
    int width;
    const std::vector<std::uint8_t>& rgb;
};

// The colour table: the picture's own colours, in order of first use.
struct ColourTable {
    // The reverse of colours: index.at(colours[i]) is i. Both must grow together.
    std::map<std::uint32_t, unsigned> index;
    std::vector<std::uint32_t> colours;
};

inline ColourTable TableOf(const Colours& colours, int width, int height, int bits)
{
    ColourTable table;
    // Deeper formats store colours directly. Their empty table makes the table size and colour
    // count in the headers zero.
    if (bits > 8)
        return table;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (table.index.emplace(colours.At(x, y), static_cast<unsigned>(table.colours.size())).second)
                table.colours.push_back(colours.At(x, y));
    // The limit is 2, 16 or 256 colours for 1, 4 or 8 bits; one more would need an index too large
    // for a pixel.
    if (table.colours.size() > (1u << bits))
        throw std::invalid_argument("too many colours for the colour table");
    return table;
}

// One row as RLE8 or RLE4 runs of up to 255 pixels, then end of line (or
// of the picture after the last row).
inline void RunLengthRow(std::vector<std::uint8_t>& out, const Colours& colours, const ColourTable& table, int width,
                         int y, int bits, bool lastRow)
{
    for (int x = 0; x < width;) {
        int run = 1;
        // The count is a single byte, hence the cap of 255. A row of 300 equal pixels becomes a
        // run of 255 and one of 45.
        while (x + run < width && run < 255 && colours.At(x + run, y) == colours.At(x, y))
            ++run;
        const unsigned value = table.index.at(colours.At(x, y));
        out.push_back(static_cast<std::uint8_t>(run));
        // An RLE4 run alternates between the high and low half of its byte, so both halves carry
        // the same index: 3 becomes 0x33.
        out.push_back(static_cast<std::uint8_t>(bits == 4 ? value << 4 | value : value));
        x += run;
    }
    out.push_back(0);
    // A zero count introduces an escape: 0 0 ends the line, 0 1 ends the picture.
    out.push_back(lastRow ? 1 : 0);
}

// One row of stored pixels, padded to four bytes.
inline void StoredRow(std::vector<std::uint8_t>& out, const Colours& colours, const ColourTable& table, int width, int y,
                      int bits)
{
    const size_t rowStart = out.size();
    for (int x = 0; x < width; ++x) {
        const std::uint32_t c = colours.At(x, y);
        const std::uint8_t red = c >> 16, green = (c >> 8) & 0xFF, blue = c & 0xFF;
        if (bits <= 8) {
            const unsigned perByte = 8 / bits;
            // A new byte starts at every eighth, second or single pixel for 1, 4 or 8 bits. It
            // must start at zero, since the indexes are ORed into it.
            if (x % perByte == 0)
                out.push_back(0);
            // The leftmost pixel takes the highest bits. At 4 bits the shifts are 4 then 0; at 1
            // bit they run from 7 down to 0.
            out.back() |= static_cast<std::uint8_t>(table.index.at(c) << (8 - bits * (1 + x % perByte)));
        } else if (bits == 16) {
            U16(out, (red >> 3) << 11 | (green >> 2) << 5 | (blue >> 3)); // 5-6-5
        } else {
            // BMP stores blue first, the reverse of the input's order.
            out.insert(out.end(), {blue, green, red});
            if (bits == 32)
                out.push_back(0xFF);
        }
    }
    // Measured from this row's start: three 24-bit pixels take 9 bytes and get 3 zeros, making 12.
    while ((out.size() - rowStart) % 4 != 0)
        out.push_back(0);
}

// The headers, the masks and the colour table, for pixels of `pixelBytes`.
inline std::vector<std::uint8_t> Headers(int width, int height, const Format& format, const ColourTable& table,
                                         std::uint32_t pixelBytes)
{
    const std::uint32_t masksSize = format.bitFields ? 12 : 0;
    const std::uint32_t tableSize = static_cast<std::uint32_t>(table.colours.size()) * 4;
    // File header, info header, masks and table precede the pixels. Plain 24-bit pixels start at
    // 54; a Pal8 picture of three colours puts them at 54 + 12 = 66.
    const std::uint32_t offset = 14 + 40 + masksSize + tableSize;
    std::vector<std::uint8_t> file{'B', 'M'};
    U32(file, offset + pixelBytes);
    U32(file, 0);
    U32(file, offset);
    U32(file, 40);
    U32(file, static_cast<std::uint32_t>(width));
    // A negative height tells readers that the top row comes first, and must agree with the row
    // order Encode uses.
    U32(file, static_cast<std::uint32_t>(format.topDown ? -height : height));
    U16(file, 1);
    U16(file, static_cast<unsigned>(format.bits));
    // Compression codes: 1 for RLE8, 2 for RLE4, 3 for bit masks, 0 for plain pixels.
    U32(file, format.runLength ? (format.bits == 8 ? 1 : 2) : format.bitFields ? 3 : 0);
    U32(file, pixelBytes);
    U32(file, 2835);
    U32(file, 2835);
    U32(file, static_cast<std::uint32_t>(table.colours.size()));
    U32(file, 0);
    // Masks go in red, green, blue order and must match how StoredRow packs a pixel. The 32-bit
    // ones leave out the top byte, which StoredRow fills with 0xFF.
    if (format.bitFields && format.bits == 32) {
        U32(file, 0x00FF0000);
        U32(file, 0x0000FF00);
        U32(file, 0x000000FF);
    } else if (format.bitFields) {
        U32(file, 0xF800);
        U32(file, 0x07E0);
        U32(file, 0x001F);
    }
    for (const std::uint32_t c : table.colours)
        U32(file, c); // B, G, R, 0 in the file
    return file;
}

} // namespace detail

// rgb: width * height * 3 bytes, top row first.
inline std::vector<std::uint8_t> Encode(int width, int height, const std::vector<std::uint8_t>& rgb, Variant variant)
{
    using namespace detail;
    const Format format = FormatOf(variant);
    const Colours colours(width, rgb);
    const ColourTable table = TableOf(colours, width, height, format.bits);

    // Rows bottom-up unless top-down.
    std::vector<std::uint8_t> pixels;
    for (int r = 0; r < height; ++r) {
        // With height 3, bottom-up order visits y = 2, 1, 0. The end-of-picture mark therefore
        // depends on r, the order of writing, not on y.
        const int y = format.topDown ? r : height - 1 - r;
        if (format.runLength)
            RunLengthRow(pixels, colours, table, width, y, format.bits, r == height - 1);
        else
            StoredRow(pixels, colours, table, width, y, format.bits);
    }

    std::vector<std::uint8_t> file = Headers(width, height, format, table, static_cast<std::uint32_t>(pixels.size()));
    file.insert(file.end(), pixels.begin(), pixels.end());
    return file;
}

// Writes an encoded file whole; false when it could not be written.
inline bool Save(const std::string& path, const std::vector<std::uint8_t>& file)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    // Closing flushes the buffered bytes, so a failure at that point also shows in the state
    // tested next.
    out.close();
    return static_cast<bool>(out);
}

} // namespace bmpwriter
