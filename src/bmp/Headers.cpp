#include "Headers.h"

#include "ByteCursor.h"
#include "Pixels.h"

#include <algorithm>
#include <bit>

namespace bmp {

Channel::Channel(std::uint32_t m) : mask(m)
{
    if (mask == 0)
        return;
    shift = std::countr_zero(mask);
    maximum = mask >> shift;
    if ((maximum & (maximum + 1)) != 0) // bits not in one run
        throw EInvalidGraphic(Reason::Masks);
}

namespace {

// "BM" and the offset of the pixels; the file's size and the reserved
// words are not needed.
std::uint32_t ReadFileHeader(ByteCursor& file)
{
    if (!file.Has(14))
        throw EReadError(Reason::FileHeaderCut);
    if (file.U8() != 'B' || file.U8() != 'M')
        throw EInvalidGraphic(Reason::Signature);
    file.Skip(8);
    return file.U32();
}

bool IsWindowsInfoHeader(std::uint32_t size)
{
    return size == 40 || size == 52 || size == 56 || size == 108 || size == 124;
}

Header ReadInfoHeader(ByteCursor& file)
{
    Header header;
    if (!file.Has(4))
        throw EInvalidGraphic(Reason::HeaderCut);
    header.size = file.U32();
    const bool os2 = header.size >= 16 && header.size <= 64 && !IsWindowsInfoHeader(header.size);
    if (header.size != 12 && !os2 && !IsWindowsInfoHeader(header.size))
        throw EInvalidGraphic(Reason::HeaderSize);
    if (!file.Has(header.size - 4))
        throw EInvalidGraphic(Reason::HeaderCut);
    ByteCursor fields(file.Take(header.size - 4));

    if (header.size == 12) {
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
    if (fields.Has(4))
        header.compression = fields.U32();
    if (fields.Has(16)) {
        fields.Skip(12); // image size and resolution are not needed
        header.coloursUsed = fields.U32();
    }
    // OS/2 2.x numbers its compressions differently: 3 is Huffman, 4 is
    // 24-bit RLE, neither of which is read here.
    if (os2 && header.compression >= BitFields)
        throw EInvalidGraphic(Reason::Compression);
    if (header.size >= 52 && !os2) {
        fields.Seek(36);
        for (auto& mask : header.masks)
            mask = fields.U32();
        header.masksInHeader = true;
    }
    return header;
}

Layout CheckHeader(const Header& header)
{
    if (header.planes != 1)
        throw EInvalidGraphic(Reason::Planes);
    if (!FindDepth(header.bitCount))
        throw EInvalidGraphic(Reason::Depth);
    const std::uint16_t bits = header.bitCount;
    const bool bottomUp = header.height > 0;
    const bool allowed = header.compression == Uncompressed ||
                         (header.compression == Rle8 && bits == 8 && bottomUp) ||
                         (header.compression == Rle4 && bits == 4 && bottomUp) ||
                         ((header.compression == BitFields || header.compression == AlphaBitFields) &&
                          (bits == 16 || bits == 32));
    if (!allowed) // JPEG, PNG and the rest, or not for this depth or order
        throw EInvalidGraphic(Reason::Compression);

    const std::int64_t width = header.width;
    const std::int64_t height = header.height < 0 ? -header.height : header.height;
    if (width <= 0 || height <= 0)
        throw EInvalidGraphic(Reason::Size);
    if (static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) > MaxPixels)
        throw EOutOfMemory(Reason::TooLarge);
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
