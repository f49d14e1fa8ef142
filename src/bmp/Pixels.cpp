#include "Pixels.h"

#include "ByteCursor.h"

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace bmp {

namespace {

// Pixels are moved as whole little-endian words.
static_assert(std::endian::native == std::endian::little, "the row decoders assume a little-endian processor");

// The rows below move pixels with 4-byte stores that run one byte into the
// next pixel; the last pixel of every row is stored with 3 bytes, as the
// row after it may already be decoded.
void Store3(std::uint8_t* out, std::uint32_t colour)
{
    out[0] = static_cast<std::uint8_t>(colour);
    out[1] = static_cast<std::uint8_t>(colour >> 8);
    out[2] = static_cast<std::uint8_t>(colour >> 16);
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
// Elsewhere a pixel at a time as one word: B, G, R and the next pixel's
// first byte read as one, byte-swapped and shifted to R, G, B, stored with
// one 4-byte store into the next pixel, which its own store writes over;
// the last pixel with 3 bytes. (Two pixels to one 8-byte word was slower.)
void SwapBgrOneByOne(std::span<const std::uint8_t> row, std::uint8_t* out, std::size_t from, std::size_t to)
{
    std::size_t x = from;
    for (; x + 1 < to; ++x) {
        const std::uint32_t rgb = __builtin_bswap32(Load32(row.data() + 3 * x)) >> 8;
        std::memcpy(out + 3 * x, &rgb, 4);
    }
    for (; x < to; ++x) {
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
    return x; // streamed: fenced by the rows' decoder (StreamedStoresFence)
}
// Static initialisers may run before the compiler's own CPU check.
const bool haveSsse3 = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("ssse3") != 0;
}();
#endif

// GREETING_READER_PORTABLE=1 asks for the portable loops whatever the
// processor has: to try them on a machine whose processor has more, or to
// work round a processor that says it has what it has not. Elsewhere the
// portable loops are all there is, and the environment is not asked (in a
// web page, asking makes the whole environment before the first frame).
#if defined(__x86_64__) || defined(__i386__)
bool PortableAskedFor() { return std::getenv("GREETING_READER_PORTABLE") != nullptr; }
#else
bool PortableAskedFor() { return true; }
#endif
bool portableForced = PortableAskedFor();

void SwapBgr(std::span<const std::uint8_t> row, std::size_t pixels, std::uint8_t* out)
{
    std::size_t x = 0;
#if defined(__x86_64__) || defined(__i386__)
    if (haveSsse3 && !portableForced) {
        // One by one up to the first output address on a 16-byte boundary.
        while (x < pixels && reinterpret_cast<std::uintptr_t>(out + 3 * x) % 16 != 0)
            ++x;
        SwapBgrOneByOne(row, out, 0, x);
        x = SwapBgrFast(row.data(), out, x, pixels);
    }
#endif
    SwapBgrOneByOne(row, out, x, pixels);
}

// ---- one decoder per kind of stored pixel -----------------------------------

// What the row decoders look pixels up in: the prepared picture; its
// colour table once more as three planes of 256 bytes (red, green, blue)
// for the lookups 64 pixels at a time; and as each colour in the first and
// in the second pixel of an 8-byte pair (its RGB in bytes 0-2, or 3-5), so
// that a pair is two lookups and an or.
struct RowTables {
    explicit RowTables(const Prepared& prepared) : prepared(prepared)
    {
        for (std::size_t index = 0; index < 256; ++index) {
            for (std::size_t channel = 0; channel < 3; ++channel)
                planes[channel][index] = static_cast<std::uint8_t>(prepared.palette[index] >> (8 * channel));
            firstOfPair[index] = prepared.palette[index];
            secondOfPair[index] = std::uint64_t{prepared.palette[index]} << 24;
        }
    }
    const Prepared& prepared;
    alignas(64) std::uint8_t planes[3][256];
    alignas(64) std::uint64_t firstOfPair[256];
    alignas(64) std::uint64_t secondOfPair[256];
};

// Each turns the first `pixels` pixels of a stored row into RGB triples at
// `out` (pixels > 0).
using RowDecoder = void (*)(std::span<const std::uint8_t> row, std::size_t pixels, const RowTables& tables,
                            std::uint8_t* out);

// Four 8-bit indices read as one word, as two pairs of pixels: each pair
// looked up in the pair tables and stored as one 8-byte store whose last two
// bytes the next pair's writes over. Half the stores of one 4-byte store a
// colour, which is what bounds this loop: 4.1 against 4.8 ms for 4096 x 4096
// in fresh memory. Writes two bytes past the fourth pixel.
inline void StoreFourColours(const std::uint8_t* indices, const RowTables& tables, std::uint8_t* out)
{
    std::uint32_t four;
    std::memcpy(&four, indices, 4);
    const std::uint32_t high = four >> 16;
    const std::uint64_t firstPair = tables.firstOfPair[four & 0xFF] | tables.secondOfPair[(four >> 8) & 0xFF];
    const std::uint64_t secondPair = tables.firstOfPair[high & 0xFF] | tables.secondOfPair[high >> 8];
    std::memcpy(out, &firstPair, 8);
    std::memcpy(out + 6, &secondPair, 8);
}

// 8-bit indices from pixel `from` to `to`, looked up in the colour table,
// sixteen at a time, then four; the last pixels one by one, so that nothing
// past `to` is written.
void DecodeIndices8Portable(std::span<const std::uint8_t> row, const RowTables& tables, std::uint8_t* out,
                            std::size_t from, std::size_t to)
{
    std::size_t x = from;
    for (; x + 17 <= to; x += 16) {
        StoreFourColours(row.data() + x, tables, out + 3 * x);
        StoreFourColours(row.data() + x + 4, tables, out + 3 * x + 12);
        StoreFourColours(row.data() + x + 8, tables, out + 3 * x + 24);
        StoreFourColours(row.data() + x + 12, tables, out + 3 * x + 36);
    }
    for (; x + 5 <= to; x += 4)
        StoreFourColours(row.data() + x, tables, out + 3 * x);
    const Palette& palette = tables.prepared.palette;
    for (; x < to; ++x)
        Store3(out + 3 * x, palette[row[x]]);
}

#if defined(__x86_64__) || defined(__i386__)
// Which channel's byte, and whose pixel, each byte of 64 pixels' 192 holds.
struct Interleaving {
    alignas(64) std::uint8_t redGreen[3][64]; // red from the first source, green from the second
    alignas(64) std::uint8_t blue[3][64];
    std::uint64_t blueBytes[3]; // a mask of where blue goes
};
constexpr Interleaving MakeInterleaving()
{
    Interleaving made{};
    for (unsigned part = 0; part < 3; ++part)
        for (unsigned byte = 0; byte < 64; ++byte) {
            const unsigned position = 64 * part + byte, pixel = position / 3, channel = position % 3;
            made.redGreen[part][byte] = static_cast<std::uint8_t>(channel == 1 ? 64 + pixel : pixel);
            made.blue[part][byte] = static_cast<std::uint8_t>(pixel);
            if (channel == 2)
                made.blueBytes[part] |= std::uint64_t{1} << byte;
        }
    return made;
}
constexpr Interleaving Interleave = MakeInterleaving();

// Where the processor has AVX-512's byte permutes (VBMI), 64 pixels at a
// time from pixel x, whose output address is on a 64-byte boundary: each
// channel looked up in its plane (two permutes over four registers of 64
// entries, and a blend on the index's top bit), then the three channels
// interleaved into 192 bytes of R, G, B (two permutes for each 64 bytes),
// streamed out. Returns where it stopped. Faster than the portable loop,
// which is bound by its lookups and stores (a 4096 x 4096 picture in
// decode_bench: 3.5 against 4.9 ms).
__attribute__((target("avx512f,avx512bw,avx512vbmi"))) std::size_t
DecodeIndices8Fast(const std::uint8_t* in, const RowTables& tables, std::uint8_t* out, std::size_t x, std::size_t pixels)
{
    __m512i plane[3][4];
    for (unsigned channel = 0; channel < 3; ++channel)
        for (unsigned quarter = 0; quarter < 4; ++quarter)
            plane[channel][quarter] = _mm512_load_si512(tables.planes[channel] + 64 * quarter);
    __m512i redGreen[3], blue[3];
    for (unsigned part = 0; part < 3; ++part) {
        redGreen[part] = _mm512_load_si512(Interleave.redGreen[part]);
        blue[part] = _mm512_load_si512(Interleave.blue[part]);
    }
    for (; x + 64 <= pixels; x += 64) {
        const __m512i indices = _mm512_loadu_si512(in + x);
        const __mmask64 upperHalf = _mm512_movepi8_mask(indices);
        __m512i channels[3];
        for (unsigned channel = 0; channel < 3; ++channel) {
            const __m512i lower = _mm512_permutex2var_epi8(plane[channel][0], indices, plane[channel][1]);
            const __m512i upper = _mm512_permutex2var_epi8(plane[channel][2], indices, plane[channel][3]);
            channels[channel] = _mm512_mask_blend_epi8(upperHalf, lower, upper);
        }
        auto* target = reinterpret_cast<__m512i*>(out + 3 * x);
        for (unsigned part = 0; part < 3; ++part) {
            const __m512i redAndGreen = _mm512_permutex2var_epi8(channels[0], redGreen[part], channels[1]);
            _mm512_stream_si512(target + part, _mm512_mask_permutexvar_epi8(redAndGreen, Interleave.blueBytes[part],
                                                                             blue[part], channels[2]));
        }
    }
    return x; // streamed: fenced by the rows' decoder (StreamedStoresFence)
}
const bool haveVbmi = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
           __builtin_cpu_supports("avx512vbmi");
}();
#endif

} // namespace

std::string ProcessorPaths()
{
    std::string paths;
#if defined(__x86_64__) || defined(__i386__)
    if (haveSsse3 && !portableForced)
        paths += "ssse3";
    if (haveVbmi && !portableForced)
        paths += paths.empty() ? "avx512vbmi" : " avx512vbmi";
#endif
    return paths.empty() ? "portable" : paths;
}

void ForcePortablePathsForTesting(bool portable) { portableForced = portable || PortableAskedFor(); }

namespace {

void DecodeIndices8(std::span<const std::uint8_t> row, std::size_t pixels, const RowTables& tables, std::uint8_t* out)
{
    std::size_t x = 0;
#if defined(__x86_64__) || defined(__i386__)
    if (haveVbmi && !portableForced && pixels >= 128) {
        // One by one up to the first output address on a 64-byte boundary
        // (fewer than 64 pixels: three bytes a pixel reach every boundary),
        // so that at least one block of 64 follows.
        while (reinterpret_cast<std::uintptr_t>(out + 3 * x) % 64 != 0)
            ++x;
        DecodeIndices8Portable(row, tables, out, 0, x);
        x = DecodeIndices8Fast(row.data(), tables, out, x, pixels);
    }
#endif
    DecodeIndices8Portable(row, tables, out, x, pixels);
}

// 1, 2 and 4 bits, the leftmost pixel in the high bits of a byte.
void DecodeSmallIndices(std::span<const std::uint8_t> row, std::size_t pixels, const RowTables& tables,
                        std::uint8_t* out)
{
    const Prepared& prepared = tables.prepared;
    const int bits = static_cast<int>(prepared.header.bitCount);
    const unsigned valueMask = (1u << bits) - 1;
    std::size_t x = 0;
    // 4-bit: a byte is a pair of pixels, stored as one (see StoreFourColours).
    if (bits == 4)
        for (; x + 3 <= pixels; x += 2) {
            const unsigned byte = row[x / 2];
            const std::uint64_t pair = tables.firstOfPair[byte >> 4] | tables.secondOfPair[byte & 0xF];
            std::memcpy(out + 3 * x, &pair, 8);
        }
    // Byte by byte, its pixels from the high bits down: no division a pixel.
    for (std::size_t at = x * static_cast<std::size_t>(bits) / 8; x < pixels; ++at) {
        const unsigned byte = row[at];
        for (int shift = 8 - bits; shift >= 0 && x < pixels; shift -= bits, ++x)
            Store3(out + 3 * x, prepared.palette[(byte >> shift) & valueMask]);
    }
}

void DecodeBgr24(std::span<const std::uint8_t> row, std::size_t pixels, const RowTables&, std::uint8_t* out)
{
    SwapBgr(row, pixels, out);
}

// B G R x with the standard masks, read as one word and byte-swapped.
void DecodeBgrx32(std::span<const std::uint8_t> row, std::size_t pixels, const RowTables&, std::uint8_t* out)
{
    const std::size_t last = pixels - 1;
    for (std::size_t x = 0; x < last; ++x) {
        const std::uint32_t colour = __builtin_bswap32(Load32(row.data() + 4 * x)) >> 8;
        std::memcpy(out + 3 * x, &colour, 4);
    }
    Store3(out + 3 * last, __builtin_bswap32(Load32(row.data() + 4 * last)) >> 8);
}

template <std::size_t BytesPerPixel>
void DecodeMasked(std::span<const std::uint8_t> row, std::size_t pixels, const RowTables& tables, std::uint8_t* out)
{
    const auto& channels = tables.prepared.channels;
    for (std::size_t x = 0; x < pixels; ++x) {
        std::uint32_t pixel = 0;
        std::memcpy(&pixel, row.data() + x * BytesPerPixel, BytesPerPixel);
        out[3 * x] = channels[0].Of(pixel);
        out[3 * x + 1] = channels[1].Of(pixel);
        out[3 * x + 2] = channels[2].Of(pixel);
    }
}

// The depths the reader reads, and how each is decoded.
struct DepthDecoder {
    Depth depth;
    RowDecoder decode;
};
constexpr DepthDecoder Depths[] = {
    {{1, true}, DecodeSmallIndices}, {{2, true}, DecodeSmallIndices}, {{4, true}, DecodeSmallIndices},
    {{8, true}, DecodeIndices8},     {{16, false}, DecodeMasked<2>},  {{24, false}, DecodeBgr24},
    {{32, false}, DecodeMasked<4>},
};

const DepthDecoder* FindDepthDecoder(std::uint16_t bits)
{
    const auto found = std::find_if(std::begin(Depths), std::end(Depths),
                                    [&](const DepthDecoder& entry) { return entry.depth.bits == bits; });
    return found == std::end(Depths) ? nullptr : found;
}

RowDecoder RowDecoderFor(const Prepared& prepared)
{
    const auto& channels = prepared.channels;
    const bool standard32 = channels[0].mask == 0xFF0000 && channels[1].mask == 0xFF00 && channels[2].mask == 0xFF;
    if (prepared.header.bitCount == 32 && standard32)
        return DecodeBgrx32;
    return FindDepthDecoder(prepared.header.bitCount)->decode;
}

// ---- pictures -----------------------------------------------------------------

std::size_t PixelBytes(const Layout& layout) { return static_cast<std::size_t>(layout.width) * layout.height * 3; }

// Output rows are top first; the file's row r is picture row y.
std::uint8_t* OutputRow(Picture& picture, const Layout& layout, std::int64_t fileRow)
{
    const std::int64_t y = layout.topDown ? fileRow : layout.height - 1 - fileRow;
    return picture.Pixels.data() + static_cast<std::size_t>(y) * layout.width * 3;
}

// ---- uncompressed rows --------------------------------------------------------

// The fast loops store past the cache (streaming stores), which later loads
// of other threads (a GL upload, an encoder) need not see until a store
// fence. One fence when a call of the rows' decoder returns, not one after
// each row: as whole processes, a 4096 x 4096 8-bit picture 6.0-6.1 against
// 6.3-6.6 ms.
struct StreamedStoresFence {
    ~StreamedStoresFence()
    {
#if defined(__x86_64__) || defined(__i386__)
        if ((haveSsse3 || haveVbmi) && !portableForced)
            Fence();
#endif
    }
#if defined(__x86_64__) || defined(__i386__)
    __attribute__((target("sse"))) static void Fence() { _mm_sfence(); }
#endif
};

// Rows as they are stored, each padded to four bytes. A row cut short by the
// end of the data keeps its complete pixels; the rest of the picture is
// black.
class RowsDecoder : public PixelDecoder {
public:
    RowsDecoder(const Prepared& prepared, Picture& picture)
        : prepared(prepared), picture(picture), decodeRow(RowDecoderFor(prepared)), tables(prepared),
          stride(Stride(prepared))
    {
        // Every byte is written below: the picture need not be cleared first.
        picture = {prepared.layout.width, prepared.layout.height, ByteBuffer(PixelBytes(prepared.layout))};
    }

    std::size_t Decode(std::span<const std::uint8_t> bytes, bool last, Progress& progress) override
    {
        const StreamedStoresFence fenced;
        ByteCursor pixels(bytes);
        for (; row < prepared.layout.height && pixels.Has(stride); ++row)
            DecodeRow(pixels.Take(stride));
        if (row == prepared.layout.height) {
            progress = Progress::PictureComplete;
            return pixels.Position();
        }
        if (!last) {
            progress = Progress::MoreNeeded;
            return pixels.Position();
        }
        // The row the bytes end in keeps its pixels; the rows no byte
        // reaches are black. A large picture's memory came zeroed from the
        // system, and is left untouched: a small file announcing a huge
        // picture costs what its bytes cost, not what the picture would.
        const bool zeroed = ComesZeroed(picture.Pixels.size());
        for (; row < prepared.layout.height; ++row) {
            const auto stored = pixels.TakeUpTo(stride);
            if (stored.empty() && zeroed)
                break;
            DecodeRow(stored);
        }
        row = prepared.layout.height;
        progress = Progress::InputEnded;
        return pixels.Position();
    }

private:
    static std::size_t Stride(const Prepared& prepared)
    {
        const std::uint64_t rowBits = static_cast<std::uint64_t>(prepared.layout.width) * prepared.header.bitCount;
        return static_cast<std::size_t>((rowBits + 31) / 32 * 4);
    }

    void DecodeRow(std::span<const std::uint8_t> stored)
    {
        std::uint8_t* out = OutputRow(picture, prepared.layout, row);
        const std::size_t width = static_cast<std::size_t>(prepared.layout.width);
        const std::size_t complete = std::min(width, stored.size() * 8 / prepared.header.bitCount);
        if (complete > 0)
            decodeRow(stored, complete, tables, out);
        std::memset(out + complete * 3, 0, (width - complete) * 3);
    }

    const Prepared& prepared;
    Picture& picture;
    const RowDecoder decodeRow;
    const RowTables tables;
    const std::size_t stride;
    std::int64_t row = 0; // the file's row, next to decode
};

// ---- run-length streams -------------------------------------------------------

// Where an RLE8 or RLE4 stream writes: bottom-up, runs past the end of a
// row cut there. Pixels the stream skips or never reaches stay black.
class RunLengthCanvas {
public:
    RunLengthCanvas(const Prepared& prepared, Picture& picture) : prepared(prepared), picture(picture)
    {
        // Black to start with: what the stream skips stays so.
        picture = {prepared.layout.width, prepared.layout.height, ZeroedBuffer(PixelBytes(prepared.layout))};
        for (unsigned index = 0; index < 256; ++index)
            for (unsigned pixel = 0; pixel < 8; ++pixel)
                Store3(&eightOf[index][pixel * 3], prepared.palette[index]);
        MoveTo(0, 0);
    }

    bool Done() const { return row >= prepared.layout.height; }
    bool RowFull() const { return x >= prepared.layout.width; }
    void Put(unsigned index)
    {
        Store3(line + x * 3, prepared.palette[index]);
        ++x;
    }
    // A run of one colour, cut at the end of the row: sixteen pixels at a
    // time as 48 bytes of their colour, as long as the run has sixteen more
    // (three 16-byte stores, or six 8-byte ones); then two pixels at a time
    // with an 8-byte store whose last two bytes the next store writes over,
    // as long as those two bytes are still inside the run (what follows it
    // may be skipped, and must stay black); the last pixels one by one.
    void Fill(unsigned index, unsigned count)
    {
        const std::int64_t end = std::min<std::int64_t>(x + count, prepared.layout.width);
        if (end - x >= 16) {
            std::uint8_t sixteen[48];
            std::memcpy(sixteen, eightOf[index].data(), 24);
            std::memcpy(sixteen + 24, eightOf[index].data(), 24);
            for (; x + 16 <= end; x += 16)
                std::memcpy(line + x * 3, sixteen, 48);
        }
        const std::uint32_t colour = prepared.palette[index];
        const std::uint64_t twoAndAThird = colour | std::uint64_t{colour} << 24 | std::uint64_t{colour} << 48;
        for (; x + 3 <= end; x += 2)
            std::memcpy(line + x * 3, &twoAndAThird, 8);
        for (; x < end; ++x)
            Store3(line + x * 3, colour);
    }
    // Short runs (at most 8 pixels each) one after another, as a dithered
    // picture is mostly made of, for as many as follow each other in
    // `tokens` while the row has room for eight more pixels: each with one
    // 24-byte store of eight pixels of its colour. What a store writes past
    // its run is written over by the run after it, or made black again
    // (ClearOverrun) before anything that leaves pixels unwritten. Returns
    // the bytes taken.
    std::size_t FillShortRuns(std::span<const std::uint8_t> tokens)
    {
        const std::int64_t lastRoom = static_cast<std::int64_t>(prepared.layout.width) - 8;
        std::size_t at = 0;
        std::int64_t column = x, lastStart = -1;
        for (; at + 2 <= tokens.size(); at += 2) {
            const unsigned count = tokens[at];
            if (count == 0 || count > 8 || column > lastRoom)
                break;
            std::memcpy(line + column * 3, eightOf[tokens[at + 1]].data(), 24);
            lastStart = column;
            column += count;
        }
        if (lastStart >= 0)
            overrunEnd = std::max(overrunEnd, lastStart + 8);
        x = column;
        return at;
    }
    void ClearOverrun()
    {
        if (overrunEnd > x)
            std::memset(line + x * 3, 0, static_cast<std::size_t>(overrunEnd - x) * 3);
        overrunEnd = 0;
    }
    void NextLine()
    {
        ClearOverrun();
        MoveTo(0, row + 1);
    }
    void Delta(unsigned dx, unsigned dy)
    {
        ClearOverrun();
        MoveTo(x + dx, row + dy);
    }

private:
    void MoveTo(std::int64_t toX, std::int64_t toRow)
    {
        x = toX;
        row = toRow;
        if (!Done())
            line = OutputRow(picture, prepared.layout, row);
    }

    const Prepared& prepared;
    Picture& picture;
    std::int64_t x = 0;
    std::int64_t row = 0;
    std::uint8_t* line = nullptr;
    std::int64_t overrunEnd = 0; // in this row, from x: written past the runs
    std::array<std::array<std::uint8_t, 24>, 256> eightOf; // eight pixels of each colour
};

class RunLengthDecoder : public PixelDecoder {
public:
    RunLengthDecoder(const Prepared& prepared, Picture& picture)
        : fourBit(prepared.header.compression == Rle4), canvas(prepared, picture)
    {
    }

    // Token by token; a token the bytes cut off is left for the next bytes,
    // or, in the last bytes, decoded as far as it goes.
    std::size_t Decode(std::span<const std::uint8_t> bytes, bool last, Progress& progress) override
    {
        ByteCursor stream(bytes);
        while (!canvas.Done()) {
            if (!fourBit)
                stream.Skip(canvas.FillShortRuns(stream.Rest()));
            const std::size_t tokenStart = stream.Position();
            const Token token = DecodeToken(stream, last);
            if (token == Token::EndOfPicture)
                break;
            if (token == Token::CutOff) {
                if (last)
                    canvas.ClearOverrun();
                progress = last ? Progress::InputEnded : Progress::MoreNeeded;
                return last ? bytes.size() : tokenStart;
            }
        }
        if (!canvas.Done())
            canvas.ClearOverrun();
        progress = Progress::PictureComplete;
        return stream.Position();
    }

private:
    enum class Token { Decoded, EndOfPicture, CutOff };

    Token DecodeToken(ByteCursor& stream, bool last)
    {
        if (!stream.Has(2))
            return Token::CutOff;
        const unsigned count = stream.U8();
        const unsigned value = stream.U8();
        if (count > 0 && !fourBit) { // a run of one value (short ones with room: FillShortRuns)
            canvas.Fill(value, count);
        } else if (count > 0) { // RLE4: two alternating values
            for (unsigned i = 0; i < count && !canvas.RowFull(); ++i)
                canvas.Put(i % 2 == 0 ? value >> 4 : value & 0x0F);
        } else if (value == 0) {
            canvas.NextLine();
        } else if (value == 1) {
            canvas.ClearOverrun();
            return Token::EndOfPicture;
        } else if (value == 2) {
            if (!stream.Has(2))
                return Token::CutOff;
            const unsigned dx = stream.U8();
            canvas.Delta(dx, stream.U8());
        } else { // an absolute run of `value` pixels, padded to 16 bits
            const std::size_t length = fourBit ? (value + 1) / 2 : value;
            if (!last && !stream.Has(length + length % 2))
                return Token::CutOff;
            const auto literal = stream.TakeUpTo(length + length % 2);
            const std::size_t available = std::min<std::size_t>(value, fourBit ? literal.size() * 2 : literal.size());
            for (std::size_t i = 0; i < available && !canvas.RowFull(); ++i)
                canvas.Put(fourBit ? (i % 2 == 0 ? literal[i / 2] >> 4 : literal[i / 2] & 0x0F) : literal[i]);
            canvas.ClearOverrun();
            if (available < value)
                return Token::CutOff;
        }
        return Token::Decoded;
    }

    const bool fourBit;
    RunLengthCanvas canvas;
};

} // namespace

const Depth* FindDepth(std::uint16_t bits)
{
    const DepthDecoder* found = FindDepthDecoder(bits);
    return found ? &found->depth : nullptr;
}

std::unique_ptr<PixelDecoder> MakePixelDecoder(const Prepared& prepared, Picture& picture)
{
    if (prepared.RunLength())
        return std::make_unique<RunLengthDecoder>(prepared, picture);
    return std::make_unique<RowsDecoder>(prepared, picture);
}

} // namespace bmp
