#include "BmpReader.h"

#include "ByteCursor.h"
#include "RegularFile.h"

#include <array>
#include <bit>
#include <cstring>
#include <new>

#if defined(__x86_64__) || defined(__i386__)
#include <tmmintrin.h>
#endif

namespace bmp {

EOutOfMemory::EOutOfMemory()
    : Error("System Error.  Code: " + std::to_string(sys::OutOfMemory()) + ".\n" + sys::ErrorText(sys::OutOfMemory()))
{
}

EFOpenError::EFOpenError(std::string path, std::string systemWords)
    : Error("Cannot open file \"" + path + "\". " + systemWords), Path(std::move(path)), SystemWords(std::move(systemWords))
{
}

namespace {

enum Compression : std::uint32_t { Rgb = 0, Rle8 = 1, Rle4 = 2, BitFields = 3 };

struct Header {
    std::uint32_t size = 0;
    std::int64_t width = 0;
    std::int64_t height = 0; // negative: rows stored top-down
    std::uint16_t planes = 0;
    std::uint16_t bitCount = 0;
    std::uint32_t compression = Rgb;
    std::uint32_t coloursUsed = 0;
    std::array<std::uint32_t, 3> masks{};
    bool masksInHeader = false;
    bool core = false; // 12-byte header: 3-byte colour table entries
};

// One colour per possible index, as R | G << 8 | B << 16 (the output's byte
// order); indices past the file's table are black.
using Palette = std::array<std::uint32_t, 256>;

struct Layout {
    std::int32_t width = 0;
    std::int32_t height = 0;
    bool topDown = false;
};

// ---- headers --------------------------------------------------------------

void ReadFileHeader(ByteCursor& file)
{
    if (!file.Has(14))
        throw EReadError();
    if (file.U8() != 'B' || file.U8() != 'M')
        throw EInvalidGraphic();
    file.Skip(12); // file size, two reserved words, pixel offset (read later)
}

bool IsWindowsInfoHeader(std::uint32_t size)
{
    return size == 40 || size == 52 || size == 56 || size == 108 || size == 124;
}

Header ReadInfoHeader(ByteCursor& file)
{
    Header header;
    if (!file.Has(4))
        throw EInvalidGraphic();
    header.size = file.U32();
    const bool os2 = header.size >= 16 && header.size <= 64 && !IsWindowsInfoHeader(header.size);
    if (header.size != 12 && !os2 && !IsWindowsInfoHeader(header.size))
        throw EInvalidGraphic();
    if (!file.Has(header.size - 4))
        throw EInvalidGraphic();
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
        throw EInvalidGraphic();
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
        throw EInvalidGraphic();
    const std::uint16_t bits = header.bitCount;
    const bool paletted = bits == 1 || bits == 4 || bits == 8;
    const bool direct = bits == 16 || bits == 24 || bits == 32;
    if (!paletted && !direct)
        throw EInvalidGraphic();
    switch (header.compression) {
    case Rgb:
        break;
    case Rle8:
        if (bits != 8 || header.height < 0)
            throw EInvalidGraphic();
        break;
    case Rle4:
        if (bits != 4 || header.height < 0)
            throw EInvalidGraphic();
        break;
    case BitFields:
        if (bits != 16 && bits != 32)
            throw EInvalidGraphic();
        break;
    default: // JPEG, PNG and the rest
        throw EInvalidGraphic();
    }

    const std::int64_t width = header.width;
    const std::int64_t height = header.height < 0 ? -header.height : header.height;
    if (width <= 0 || height <= 0)
        throw EInvalidGraphic();
    if (static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) > MaxPixels)
        throw EOutOfMemory();
    return {static_cast<std::int32_t>(width), static_cast<std::int32_t>(height), header.height < 0};
}

// ---- masks and colour table -------------------------------------------------

struct Channel {
    std::uint32_t mask = 0;
    int shift = 0;
    std::uint32_t maximum = 0; // mask >> shift

    explicit Channel(std::uint32_t m) : mask(m)
    {
        if (mask == 0)
            return;
        shift = std::countr_zero(mask);
        maximum = mask >> shift;
        if ((maximum & (maximum + 1)) != 0) // bits not in one run
            throw EInvalidGraphic();
    }

    // The channel's value scaled to 0..255, rounded to nearest.
    std::uint8_t Of(std::uint32_t pixel) const
    {
        if (maximum == 0)
            return 0;
        const std::uint64_t value = (pixel & mask) >> shift;
        return static_cast<std::uint8_t>((value * 255 + maximum / 2) / maximum);
    }
};

std::array<std::uint32_t, 3> ReadMasks(ByteCursor& file, const Header& header)
{
    if (header.compression != BitFields)
        return header.bitCount == 16 ? std::array<std::uint32_t, 3>{0x7C00, 0x03E0, 0x001F}
                                     : std::array<std::uint32_t, 3>{0xFF0000, 0x00FF00, 0x0000FF};
    if (header.masksInHeader)
        return header.masks;
    if (!file.Has(12))
        throw EReadError();
    return {file.U32(), file.U32(), file.U32()};
}

std::uint64_t ColourTableBytes(const Header& header)
{
    std::uint64_t entries = header.coloursUsed;
    if (entries == 0 && header.bitCount <= 8)
        entries = std::uint64_t{1} << header.bitCount;
    return entries * (header.core ? 3 : 4);
}

// The table must lie within the file; only its entries that an index can
// name (at most 256) are read, the rest is passed over. Leaves the cursor
// after what it read.
Palette ReadColourTable(ByteCursor& file, const Header& header, std::uint64_t fileSize)
{
    const std::uint64_t tableBytes = ColourTableBytes(header);
    if (file.Position() + tableBytes > fileSize)
        throw EReadError();
    Palette palette{};
    if (header.bitCount > 8)
        return palette;
    const std::uint64_t entrySize = header.core ? 3 : 4;
    const std::uint64_t used = std::min<std::uint64_t>(tableBytes / entrySize, palette.size());
    for (std::uint64_t index = 0; index < used; ++index) {
        const auto entry = file.Take(entrySize);
        palette[index] = entry[2] | entry[1] << 8 | entry[0] << 16;
    }
    return palette;
}

// Everything before the pixels: headers, masks and colour table, checked,
// and where the pixels start.
struct Prepared {
    Header header;
    Layout layout;
    Palette palette{};
    std::array<Channel, 3> channels{Channel(0), Channel(0), Channel(0)};
    std::size_t pixelStart = 0;

    bool RunLength() const { return header.compression == Rle8 || header.compression == Rle4; }
};

// ---- pixels -----------------------------------------------------------------

// Output rows are top first; the file's row r is picture row y.
std::uint8_t* OutputRow(Picture& picture, const Layout& layout, std::int64_t fileRow)
{
    const std::int64_t y = layout.topDown ? fileRow : layout.height - 1 - fileRow;
    return picture.Rgb.data() + static_cast<std::size_t>(y) * layout.width * 3;
}

// The rows below move pixels with 4-byte stores that run one byte into the
// next pixel; the last pixel of every row is stored with 3 bytes, as the
// row after it may already be decoded.
void Store3(std::uint8_t* out, std::uint32_t rgb)
{
    out[0] = static_cast<std::uint8_t>(rgb);
    out[1] = static_cast<std::uint8_t>(rgb >> 8);
    out[2] = static_cast<std::uint8_t>(rgb >> 16);
}

std::uint32_t Load32(const std::uint8_t* in)
{
    std::uint32_t value;
    std::memcpy(&value, in, 4);
    return value;
}

// B, G, R triples to R, G, B: the one pass 24-bit pictures need. Where the
// processor has SSSE3 it goes 16 pixels at a time, three shuffled loads to
// three aligned streaming stores (the output is not read again soon, and
// streaming spares the memory the read of every line before it is written).
void SwapBgrOneByOne(std::span<const std::uint8_t> row, std::uint8_t* out, std::size_t from, std::size_t to)
{
    for (std::size_t x = from; x < to; ++x) {
        out[3 * x] = row[3 * x + 2];
        out[3 * x + 1] = row[3 * x + 1];
        out[3 * x + 2] = row[3 * x];
    }
}

#if defined(__x86_64__) || defined(__i386__)
// From pixel x, whose output address is on a 16-byte boundary; returns where
// it stopped.
__attribute__((target("ssse3"))) std::size_t SwapBgrFast(const std::uint8_t* in, std::uint8_t* out, std::size_t x,
                                                         std::size_t pixels)
{
    const __m128i a0 = _mm_setr_epi8(2, 1, 0, 5, 4, 3, 8, 7, 6, 11, 10, 9, 14, 13, 12, -1);
    const __m128i b0 = _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 1);
    const __m128i a1 = _mm_setr_epi8(-1, 15, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
    const __m128i b1 = _mm_setr_epi8(0, -1, 4, 3, 2, 7, 6, 5, 10, 9, 8, 13, 12, 11, -1, 15);
    const __m128i c1 = _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0, -1);
    const __m128i b2 = _mm_setr_epi8(14, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
    const __m128i c2 = _mm_setr_epi8(-1, 3, 2, 1, 6, 5, 4, 9, 8, 7, 12, 11, 10, 15, 14, 13);
    for (; x + 16 <= pixels; x += 16) {
        const auto* source = reinterpret_cast<const __m128i*>(in + 3 * x);
        auto* target = reinterpret_cast<__m128i*>(out + 3 * x);
        const __m128i a = _mm_loadu_si128(source), b = _mm_loadu_si128(source + 1), c = _mm_loadu_si128(source + 2);
        _mm_stream_si128(target, _mm_or_si128(_mm_shuffle_epi8(a, a0), _mm_shuffle_epi8(b, b0)));
        _mm_stream_si128(target + 1, _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(a, a1), _mm_shuffle_epi8(b, b1)),
                                                   _mm_shuffle_epi8(c, c1)));
        _mm_stream_si128(target + 2, _mm_or_si128(_mm_shuffle_epi8(b, b2), _mm_shuffle_epi8(c, c2)));
    }
    _mm_sfence();
    return x;
}
// Static initialisers may run before the compiler's own CPU check.
const bool haveSsse3 = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("ssse3") != 0;
}();
#endif

void SwapBgr(std::span<const std::uint8_t> row, std::size_t pixels, std::uint8_t* out)
{
    std::size_t x = 0;
#if defined(__x86_64__) || defined(__i386__)
    if (haveSsse3) {
        // One by one up to the first output address on a 16-byte boundary.
        while (x < pixels && reinterpret_cast<std::uintptr_t>(out + 3 * x) % 16 != 0)
            ++x;
        SwapBgrOneByOne(row, out, 0, x);
        x = SwapBgrFast(row.data(), out, x, pixels);
    }
#endif
    SwapBgrOneByOne(row, out, x, pixels);
}

// Pixels are moved as whole little-endian words.
static_assert(std::endian::native == std::endian::little, "the row decoders assume a little-endian processor");

// One decoder per kind of stored pixel: each turns the first `pixels`
// pixels of a stored row into RGB triples at `out` (pixels > 0).
using RowDecoder = void (*)(std::span<const std::uint8_t> row, std::size_t pixels, const Prepared& prepared,
                            std::uint8_t* out);

void DecodeIndices8(std::span<const std::uint8_t> row, std::size_t pixels, const Prepared& prepared, std::uint8_t* out)
{
    const std::size_t last = pixels - 1;
    for (std::size_t x = 0; x < last; ++x)
        std::memcpy(out + 3 * x, &prepared.palette[row[x]], 4);
    Store3(out + 3 * last, prepared.palette[row[last]]);
}

// 1 and 4 bits, the leftmost pixel in the high bits of a byte.
void DecodeSmallIndices(std::span<const std::uint8_t> row, std::size_t pixels, const Prepared& prepared,
                        std::uint8_t* out)
{
    const unsigned bits = prepared.header.bitCount;
    const unsigned perByte = 8 / bits;
    const unsigned valueMask = (1u << bits) - 1;
    for (std::size_t x = 0; x < pixels; ++x) {
        const unsigned shift = 8 - bits * (1 + x % perByte);
        Store3(out + 3 * x, prepared.palette[(row[x / perByte] >> shift) & valueMask]);
    }
}

void DecodeBgr24(std::span<const std::uint8_t> row, std::size_t pixels, const Prepared&, std::uint8_t* out)
{
    SwapBgr(row, pixels, out);
}

// B G R x with the standard masks, read as one word and byte-swapped.
void DecodeBgrx32(std::span<const std::uint8_t> row, std::size_t pixels, const Prepared&, std::uint8_t* out)
{
    const std::size_t last = pixels - 1;
    for (std::size_t x = 0; x < last; ++x) {
        const std::uint32_t rgb = __builtin_bswap32(Load32(row.data() + 4 * x)) >> 8;
        std::memcpy(out + 3 * x, &rgb, 4);
    }
    Store3(out + 3 * last, __builtin_bswap32(Load32(row.data() + 4 * last)) >> 8);
}

template <std::size_t BytesPerPixel>
void DecodeMasked(std::span<const std::uint8_t> row, std::size_t pixels, const Prepared& prepared, std::uint8_t* out)
{
    const auto& channels = prepared.channels;
    for (std::size_t x = 0; x < pixels; ++x) {
        std::uint32_t pixel = 0;
        std::memcpy(&pixel, row.data() + x * BytesPerPixel, BytesPerPixel);
        out[3 * x] = channels[0].Of(pixel);
        out[3 * x + 1] = channels[1].Of(pixel);
        out[3 * x + 2] = channels[2].Of(pixel);
    }
}

RowDecoder RowDecoderFor(const Prepared& prepared)
{
    const auto& channels = prepared.channels;
    switch (prepared.header.bitCount) {
    case 8:
        return DecodeIndices8;
    case 1:
    case 4:
        return DecodeSmallIndices;
    case 24:
        return DecodeBgr24;
    case 32:
        if (channels[0].mask == 0xFF0000 && channels[1].mask == 0xFF00 && channels[2].mask == 0xFF)
            return DecodeBgrx32;
        return DecodeMasked<4>;
    default: // 16, the only other depth the header stage lets through
        return DecodeMasked<2>;
    }
}

std::size_t Stride(const Prepared& prepared)
{
    const std::uint64_t rowBits = static_cast<std::uint64_t>(prepared.layout.width) * prepared.header.bitCount;
    return static_cast<std::size_t>((rowBits + 31) / 32 * 4);
}

// Decodes `rowCount` stored rows from `firstRow` on. A row cut short by the
// end of the data keeps its complete pixels; the rest of it is black.
void DecodeUncompressed(ByteCursor& pixels, const Prepared& prepared, Picture& picture, std::int64_t firstRow,
                        std::int64_t rowCount)
{
    const Layout& layout = prepared.layout;
    const RowDecoder decodeRow = RowDecoderFor(prepared);
    const std::size_t stride = Stride(prepared);
    const std::size_t rowBytes = static_cast<std::size_t>(layout.width) * 3;
    for (std::int64_t fileRow = firstRow; fileRow < firstRow + rowCount; ++fileRow) {
        std::uint8_t* out = OutputRow(picture, layout, fileRow);
        const auto row = pixels.TakeUpTo(stride);
        const std::size_t complete = std::min<std::size_t>(layout.width, row.size() * 8 / prepared.header.bitCount);
        if (complete > 0)
            decodeRow(row, complete, prepared, out);
        std::memset(out + complete * 3, 0, rowBytes - complete * 3);
    }
}

// RLE8 and RLE4, bottom-up. Pixels the stream skips or never reaches stay
// black; runs past the end of a row are cut there.
class RunLengthDecoder {
public:
    RunLengthDecoder(const Layout& layout, const Palette& palette, Picture& picture)
        : layout(layout), palette(palette), picture(picture)
    {
        MoveTo(0, 0);
    }

    bool Done() const { return row >= layout.height; }
    bool RowFull() const { return x >= layout.width; }
    void Put(unsigned index)
    {
        Store3(line + x * 3, palette[index]);
        ++x;
    }
    // A run of one colour, cut at the end of the row.
    void Fill(unsigned index, unsigned count)
    {
        const std::int64_t end = std::min<std::int64_t>(x + count, layout.width);
        for (const std::uint32_t colour = palette[index]; x < end; ++x)
            Store3(line + x * 3, colour);
    }
    void MoveTo(std::int64_t toX, std::int64_t toRow)
    {
        x = toX;
        row = toRow;
        if (!Done())
            line = OutputRow(picture, layout, row);
    }
    void NextLine() { MoveTo(0, row + 1); }
    void Delta(unsigned dx, unsigned dy) { MoveTo(x + dx, row + dy); }

private:
    const Layout& layout;
    const Palette& palette;
    Picture& picture;
    std::int64_t x = 0;
    std::int64_t row = 0;
    std::uint8_t* line = nullptr;
};

// The bytes the longest token takes: an absolute run of 255 values with its
// padding, after its two-byte escape.
constexpr std::size_t LongestToken = 2 + 256;

// Decodes tokens until the picture ends (the end-of-picture code, or every
// row filled) and then returns true. With `more` set, the stream is one
// piece of a longer one: a token cut off at its end is left unread for the
// next piece, and false is returned. Without it a token cut off is decoded
// as far as it goes.
bool DecodeRunLength(ByteCursor& stream, bool fourBit, RunLengthDecoder& out, bool more)
{
    while (!out.Done()) {
        const std::size_t tokenStart = stream.Position();
        const auto cutOff = [&] {
            stream.Seek(tokenStart);
            return false;
        };
        if (!stream.Has(2))
            return more ? cutOff() : false;
        const unsigned count = stream.U8();
        const unsigned value = stream.U8();
        if (count > 0 && !fourBit) { // a run of one value
            out.Fill(value, count);
        } else if (count > 0) { // RLE4: two alternating values
            for (unsigned i = 0; i < count && !out.RowFull(); ++i)
                out.Put(i % 2 == 0 ? value >> 4 : value & 0x0F);
        } else if (value == 0) { // end of line
            out.NextLine();
        } else if (value == 1) { // end of picture
            return true;
        } else if (value == 2) { // delta
            if (!stream.Has(2))
                return more ? cutOff() : false;
            const unsigned dx = stream.U8();
            out.Delta(dx, stream.U8());
        } else { // absolute run of `value` pixels, padded to a 16-bit boundary
            const std::size_t bytes = fourBit ? (value + 1) / 2 : value;
            if (more && !stream.Has(bytes + bytes % 2))
                return cutOff();
            const auto literal = stream.TakeUpTo(bytes + bytes % 2);
            const std::size_t available = std::min<std::size_t>(value, fourBit ? literal.size() * 2 : literal.size());
            for (std::size_t i = 0; i < available && !out.RowFull(); ++i)
                out.Put(fourBit ? (i % 2 == 0 ? literal[i / 2] >> 4 : literal[i / 2] & 0x0F) : literal[i]);
            if (available < value)
                return false;
        }
    }
    return true;
}

Prepared ReadHeaders(std::span<const std::uint8_t> bytes, std::uint64_t fileSize)
{
    ByteCursor file(bytes);
    ReadFileHeader(file);
    ByteCursor offsetField(bytes.subspan(10, 4));
    const std::uint32_t pixelOffset = offsetField.U32();

    Prepared prepared;
    prepared.header = ReadInfoHeader(file);
    prepared.layout = CheckHeader(prepared.header);
    const std::array<std::uint32_t, 3> masks = ReadMasks(file, prepared.header);
    prepared.channels = {Channel(masks[0]), Channel(masks[1]), Channel(masks[2])};
    const std::uint64_t tableEnd = file.Position() + ColourTableBytes(prepared.header);
    prepared.palette = ReadColourTable(file, prepared.header, fileSize);
    // The file header's offset is used where it points past the colour
    // table and into the file; otherwise the pixels follow the table.
    prepared.pixelStart = static_cast<std::size_t>(pixelOffset >= tableEnd && pixelOffset < fileSize ? pixelOffset : tableEnd);
    return prepared;
}

std::size_t RgbBytes(const Layout& layout) { return static_cast<std::size_t>(layout.width) * layout.height * 3; }

// A picture of the layout's size whose pixels are still to be written.
Picture UnwrittenPicture(const Layout& layout) { return {layout.width, layout.height, ByteBuffer(RgbBytes(layout))}; }

// Run-length pictures start black: what the stream skips stays so.
Picture BlackPicture(const Layout& layout) { return {layout.width, layout.height, ZeroedBuffer(RgbBytes(layout))}; }

Picture DecodePrepared(const Prepared& prepared, ByteCursor& pixels)
{
    if (prepared.RunLength()) {
        Picture picture = BlackPicture(prepared.layout);
        RunLengthDecoder out(prepared.layout, prepared.palette, picture);
        DecodeRunLength(pixels, prepared.header.compression == Rle4, out, false);
        return picture;
    }
    Picture picture = UnwrittenPicture(prepared.layout);
    DecodeUncompressed(pixels, prepared, picture, 0, prepared.layout.height);
    return picture;
}

} // namespace

Picture Decode(std::span<const std::uint8_t> bytes)
{
    if (bytes.empty())
        return {};
    try {
        const Prepared prepared = ReadHeaders(bytes, bytes.size());
        ByteCursor pixels(bytes);
        pixels.Seek(prepared.pixelStart);
        return DecodePrepared(prepared, pixels);
    } catch (const CursorOverrun&) {
        throw EInvalidGraphic();
    } catch (const std::bad_alloc&) {
        throw EOutOfMemory();
    }
}

namespace {

// Large files are read a piece at a time into a buffer that stays in the
// processor's cache, and decoded from there: the pixels then cross main
// memory once instead of three times, and the reading stops where the
// picture ends, whatever follows it in the file.
constexpr std::size_t HeaderBytes = 64u << 10;
constexpr std::size_t ChunkBytes = 256u << 10;

Picture StreamRows(RegularFile& file, const Prepared& prepared)
{
    Picture picture = UnwrittenPicture(prepared.layout);
    const std::size_t stride = Stride(prepared);
    const std::int64_t rowsPerChunk = std::max<std::int64_t>(1, ChunkBytes / stride);
    ByteBuffer chunk(static_cast<std::size_t>(rowsPerChunk) * stride);
    std::uint64_t offset = prepared.pixelStart;
    for (std::int64_t row = 0; row < prepared.layout.height; row += rowsPerChunk) {
        const std::int64_t rows = std::min(rowsPerChunk, prepared.layout.height - row);
        const std::size_t got = file.ReadAt(offset, {chunk.data(), static_cast<std::size_t>(rows) * stride});
        offset += got;
        ByteCursor pixels({chunk.data(), got});
        DecodeUncompressed(pixels, prepared, picture, row, rows);
    }
    return picture;
}

Picture StreamRunLength(RegularFile& file, const Prepared& prepared)
{
    Picture picture = BlackPicture(prepared.layout);
    RunLengthDecoder out(prepared.layout, prepared.palette, picture);
    const bool fourBit = prepared.header.compression == Rle4;
    ByteBuffer chunk(LongestToken + ChunkBytes);
    std::size_t carried = 0; // the start of a token the last piece cut off
    for (std::uint64_t offset = prepared.pixelStart;;) {
        const std::size_t got = file.ReadAt(offset, {chunk.data() + carried, ChunkBytes});
        offset += got;
        const bool more = got == ChunkBytes && offset < file.Size();
        ByteCursor stream({chunk.data(), carried + got});
        if (DecodeRunLength(stream, fourBit, out, more) || !more)
            return picture;
        carried = stream.Remaining();
        std::memmove(chunk.data(), chunk.data() + stream.Position(), carried);
    }
}

Picture DecodeLargeFile(RegularFile& file)
{
    ByteBuffer head(HeaderBytes);
    head.resize(file.ReadAt(0, {head.data(), head.size()}));
    try {
        const Prepared prepared = ReadHeaders({head.data(), head.size()}, file.Size());
        return prepared.RunLength() ? StreamRunLength(file, prepared) : StreamRows(file, prepared);
    } catch (const CursorOverrun&) {
        throw EInvalidGraphic();
    }
}

} // namespace

Picture DecodeFile(const std::string& path)
{
    try {
        RegularFile file(path);
        return file.Size() > StreamingThresholdBytes ? DecodeLargeFile(file) : Decode(ReadAll(file));
    } catch (const std::bad_alloc&) {
        throw EOutOfMemory();
    }
}

} // namespace bmp
