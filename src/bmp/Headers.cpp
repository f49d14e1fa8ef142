#include "Headers.h"

#include "ByteCursor.h"
#include "Pixels.h"

#include <algorithm>
#include <bit>
#include <string>

namespace bmp {

namespace {

// The file header: "BM", the file's size, two reserved words, the offset
// of the pixels.
constexpr std::size_t FileHeaderBytes = 14;
constexpr std::size_t SizeAndReservedBytes = 8;
// The bitmap headers by their sizes: OS/2 1.x's core header, Windows'
// BITMAPINFOHEADER and its versions with masks (V2, V3), V4 and V5; OS/2
// 2.x's are 16 to 64 bytes long.
constexpr std::uint32_t CoreHeaderBytes = 12;
constexpr std::uint32_t InfoHeaderBytes = 40, V2HeaderBytes = 52, V3HeaderBytes = 56, V4HeaderBytes = 108,
                        V5HeaderBytes = 124;
constexpr std::uint32_t Os2HeaderLeast = 16, Os2HeaderMost = 64;
// Within an info header, after the width, height, planes and bits per
// pixel: the compression, the image size and the two resolutions, the
// colours used (4-byte fields); the masks begin at the header's offset 40,
// 36 into the fields after its size.
constexpr std::size_t FieldBytes = 4;
constexpr std::size_t ImageSizeAndResolutionBytes = 3 * FieldBytes;
constexpr std::size_t MasksOffset = 40 - FieldBytes;

// "0x00F0F000", written out by hand: the C library's formatting would bring
// its printf, 8 KiB, into the web page's WebAssembly.
std::string Hex(std::uint32_t value)
{
    std::string text = "0x00000000";
    for (std::size_t digit = text.size() - 1; value != 0; --digit, value >>= 4)
        text[digit] = "0123456789ABCDEF"[value & 0xF];
    return text;
}

} // namespace

Channel::Channel(std::uint32_t m) : mask(m)
{
    if (mask == 0)
        return;
    shift = std::countr_zero(mask);
    maximum = mask >> shift;
    if ((maximum & (maximum + 1)) != 0) // bits not in one run
        throw EInvalidGraphic(Reason::Masks, Hex(mask));
}

namespace {

// "BM" and the offset of the pixels; the file's size and the reserved
// words are not needed.
std::uint32_t ReadFileHeader(ByteCursor& file)
{
    if (!file.Has(FileHeaderBytes))
        throw EReadError(Reason::FileHeaderCut);
    if (file.U8() != 'B' || file.U8() != 'M')
        throw EInvalidGraphic(Reason::Signature);
    file.Skip(SizeAndReservedBytes);
    return file.U32();
}

bool IsWindowsInfoHeader(std::uint32_t size)
{
    return size == InfoHeaderBytes || size == V2HeaderBytes || size == V3HeaderBytes || size == V4HeaderBytes ||
           size == V5HeaderBytes;
}

Header ReadInfoHeader(ByteCursor& file)
{
    Header header;
    if (!file.Has(4))
        throw EInvalidGraphic(Reason::HeaderCut);
    header.size = file.U32();
    const bool os2 = header.size >= Os2HeaderLeast && header.size <= Os2HeaderMost && !IsWindowsInfoHeader(header.size);
    if (header.size != CoreHeaderBytes && !os2 && !IsWindowsInfoHeader(header.size))
        throw EInvalidGraphic(Reason::HeaderSize, std::to_string(header.size) + " bytes");
    if (!file.Has(header.size - 4))
        throw EInvalidGraphic(Reason::HeaderCut);
    ByteCursor fields(file.Take(header.size - 4));

    if (header.size == CoreHeaderBytes) {
        header.core = true;
        header.width = fields.U16();
        header.height = fields.U16();
        header.planes = fields.U16();
        header.bitCount = fields.U16();
        return header;
    }
    header.width = fields.S32();
    header.height = fields.S32();
    header.planes = fields.U16();
    header.bitCount = fields.U16();
    // Shorter OS/2 2.x headers end before these fields.
    if (fields.Has(FieldBytes))
        header.compression = fields.U32();
    if (fields.Has(ImageSizeAndResolutionBytes + FieldBytes)) {
        fields.Skip(ImageSizeAndResolutionBytes); // not needed
        header.coloursUsed = fields.U32();
    }
    // OS/2 2.x numbers its compressions differently: 3 is Huffman, 4 is
    // 24-bit RLE, neither of which is read here.
    if (os2 && header.compression >= BitFields)
        throw EInvalidGraphic(Reason::Compression, std::to_string(header.compression) + ", OS/2's");
    if (header.size >= V2HeaderBytes && !os2) {
        fields.Seek(MasksOffset);
        for (auto& mask : header.masks)
            mask = fields.U32();
        header.masksInHeader = true;
    }
    return header;
}

Layout CheckHeader(const Header& header)
{
    if (header.planes != 1)
        throw EInvalidGraphic(Reason::Planes, std::to_string(header.planes));
    if (!FindDepth(header.bitCount))
        throw EInvalidGraphic(Reason::Depth, std::to_string(header.bitCount));
    const std::uint16_t bits = header.bitCount;
    const bool bottomUp = header.height > 0;
    const bool allowed = header.compression == Uncompressed ||
                         (header.compression == Rle8 && bits == 8 && bottomUp) ||
                         (header.compression == Rle4 && bits == 4 && bottomUp) ||
                         ((header.compression == BitFields || header.compression == AlphaBitFields) &&
                          (bits == 16 || bits == 32));
    if (!allowed) // JPEG, PNG and the rest, or not for this depth or order
        throw EInvalidGraphic(Reason::Compression, std::to_string(header.compression) + " at " + std::to_string(bits) +
                                                       (bits == 1 ? " bit" : " bits") + " per pixel" +
                                                       (bottomUp ? "" : ", top-down"));

    const std::int64_t width = header.width;
    const std::int64_t height = header.height < 0 ? -header.height : header.height;
    // Said only when refused: a picture read is not made to spell its size.
    const auto size = [&] { return std::to_string(width) + " x " + std::to_string(header.height); };
    if (width <= 0 || height <= 0)
        throw EInvalidGraphic(Reason::Size, size());
    if (static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) > MaxPixels)
        throw EOutOfMemory(Reason::TooLarge, size());
    return {static_cast<std::int32_t>(width), static_cast<std::int32_t>(height), header.height < 0};
}

// The three colour masks; a fourth, alpha, is passed over.
std::array<std::uint32_t, 3> ReadMasks(ByteCursor& file, const Header& header)
{
    if (header.compression != BitFields && header.compression != AlphaBitFields)
        return header.bitCount == 16 ? std::array<std::uint32_t, 3>{0x7C00, 0x03E0, 0x001F}
                                     : std::array<std::uint32_t, 3>{0xFF0000, 0x00FF00, 0x0000FF};
    if (header.masksInHeader)
        return header.masks;
    const std::size_t count = header.compression == AlphaBitFields ? 4 : 3;
    if (!file.Has(4 * count))
        throw EReadError(Reason::MasksCut);
    const std::array<std::uint32_t, 3> masks{file.U32(), file.U32(), file.U32()};
    file.Skip(4 * (count - 3));
    return masks;
}

// Entries of the colour table. An OS/2 1.x file does not say how many: its
// table is what fits between the headers and the pixels, all the entries
// an index can name at most.
std::uint64_t ColourTableEntries(const Header& header, std::uint64_t tableStart, std::uint32_t pixelOffset)
{
    const std::uint64_t full = FindDepth(header.bitCount)->paletted ? std::uint64_t{1} << header.bitCount : 0;
    if (!header.core)
        return header.coloursUsed != 0 ? header.coloursUsed : full;
    if (pixelOffset >= tableStart && (pixelOffset - tableStart) / 3 < full)
        return (pixelOffset - tableStart) / 3;
    return full;
}

// The table must lie within the file; only its entries that an index can
// name (at most 256) are read, the rest is passed over.
Palette ReadColourTable(ByteCursor& file, const Header& header, std::uint64_t entries, std::uint64_t fileSize)
{
    const std::uint64_t entrySize = header.core ? 3 : 4;
    if (file.Position() + entries * entrySize > fileSize)
        throw EReadError(Reason::ColourTableCut);
    Palette palette{};
    if (!FindDepth(header.bitCount)->paletted)
        return palette;
    const std::uint64_t used = std::min<std::uint64_t>(entries, palette.size());
    for (std::uint64_t index = 0; index < used; ++index) {
        const auto entry = file.Take(entrySize);
        palette[index] = entry[2] | entry[1] << 8 | entry[0] << 16;
    }
    return palette;
}

} // namespace

Prepared ReadHeaders(std::span<const std::uint8_t> head, std::uint64_t fileSize)
{
    ByteCursor file(head);
    const std::uint32_t pixelOffset = ReadFileHeader(file);
    Prepared prepared;
    prepared.header = ReadInfoHeader(file);
    prepared.layout = CheckHeader(prepared.header);
    const std::array<std::uint32_t, 3> masks = ReadMasks(file, prepared.header);
    prepared.channels = {Channel(masks[0]), Channel(masks[1]), Channel(masks[2])};
    const std::uint64_t tableStart = file.Position();
    const std::uint64_t entries = ColourTableEntries(prepared.header, tableStart, pixelOffset);
    const std::uint64_t tableEnd = tableStart + entries * (prepared.header.core ? 3 : 4);
    prepared.palette = ReadColourTable(file, prepared.header, entries, fileSize);
    // The file header's offset is used where it points past the colour
    // table and into the file; otherwise the pixels follow the table.
    prepared.pixelStart = pixelOffset >= tableEnd && pixelOffset < fileSize ? pixelOffset : tableEnd;
    return prepared;
}

} // namespace bmp
