#include "GifWriter.h"

#include <algorithm>

namespace gifwriter {

namespace {

// The frame after the first keeps the one before where it leaves pixels
// transparent (disposal 1, "do not dispose"): the first entry after its
// colours is the transparent one, so a frame gets at most one fewer colour.
constexpr int MostColoursWithTransparency = gifpalette::Colours - 1;
constexpr std::int16_t NoAlternate = -1;

void U16(std::vector<std::uint8_t>& out, unsigned value)
{
    out.push_back(value & 0xFF);
    out.push_back(value >> 8);
}

int Squared(int x) { return x * x; }

std::uint32_t RgbKey(const std::uint8_t* rgb) { return std::uint32_t(rgb[0]) << 16 | std::uint32_t(rgb[1]) << 8 | rgb[2]; }

int Distance(const std::uint8_t* a, const std::uint8_t* b)
{
    return Squared(a[0] - b[0]) + Squared(a[1] - b[1]) + Squared(a[2] - b[2]);
}

} // namespace

TGifWriter::TGifWriter(int width, int height, int delayCentiseconds, TSink sink)
    : width(width), height(height), delay(delayCentiseconds), sink(std::move(sink))
{
    // The header, the screen (no colour table of its own) and the loop.
    const std::uint8_t header[] = {'G', 'I', 'F', '8', '9', 'a'};
    out.assign(header, header + sizeof header);
    U16(out, width);
    U16(out, height);
    out.insert(out.end(), {0x00, 0x00, 0x00});
    const std::uint8_t loop[] = {0x21, 0xFF, 0x0B, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0', 0x03, 0x01};
    out.insert(out.end(), loop, loop + sizeof loop);
    U16(out, 0); // for ever
    out.push_back(0x00);
    this->sink(out);
}

// The smallest box around the pixels that differ from the frame before;
// one pixel where none does (a frame must still show for its time).
TGifWriter::TBox TGifWriter::ChangedBox(const std::uint8_t* pixels, int channels) const
{
    int left = width, top = height, right = -1, bottom = -1;
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* in = pixels + static_cast<std::size_t>(y) * width * channels;
        const std::uint8_t* was = &previous[static_cast<std::size_t>(y) * width * 3];
        for (int x = 0; x < width; ++x, in += channels, was += 3)
            if (in[0] != was[0] || in[1] != was[1] || in[2] != was[2]) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = y;
            }
    }
    if (right < 0)
        return {0, 0, 1, 1};
    return {left, top, right - left + 1, bottom - top + 1};
}

void TGifWriter::Add(const std::uint8_t* pixels, int channels)
{
    const bool first = frames == 0;
    const TBox box = first ? TBox{0, 0, width, height} : ChangedBox(pixels, channels);
    // The box's changed pixels, for the palette: on the first frame all.
    changed.clear();
    for (int y = box.Y; y < box.Y + box.Height; ++y)
        for (int x = box.X; x < box.X + box.Width; ++x) {
            const std::size_t at = static_cast<std::size_t>(y) * width + x;
            const std::uint8_t* in = pixels + at * channels;
            if (first || in[0] != previous[at * 3] || in[1] != previous[at * 3 + 1] || in[2] != previous[at * 3 + 2])
                changed.insert(changed.end(), in, in + 3);
        }
    const auto& indexed = palettes.Index(changed.data(), changed.size() / 3, 3, first ? gifpalette::Colours : MostColoursWithTransparency);
    const std::uint8_t transparent = static_cast<std::uint8_t>(first ? 0 : indexed.Used);

    if (first) {
        previous.resize(static_cast<std::size_t>(width) * height * 3);
        shown.resize(previous.size());
    }
    boxIndices.resize(static_cast<std::size_t>(box.Width) * box.Height);
    boxAlternates.assign(boxIndices.size(), NoAlternate);
    // A transparent pixel may as well be the entry of exactly the colour
    // it shows, where the palette has one: whichever makes the longer run.
    exactEntries.clear();
    for (int i = 0; i < indexed.Used; ++i)
        exactEntries.emplace_back(RgbKey(&indexed.Palette[i].R), static_cast<std::uint8_t>(i));
    std::sort(exactEntries.begin(), exactEntries.end());
    const auto keepShown = [&](int i, const std::uint8_t* showing) {
        boxIndices[i] = transparent;
        const std::uint32_t key = RgbKey(showing);
        const auto found = std::lower_bound(exactEntries.begin(), exactEntries.end(), std::pair{key, std::uint8_t{0}});
        if (found != exactEntries.end() && found->first == key)
            boxAlternates[i] = found->second;
    };
    std::size_t next = 0;
    for (int y = box.Y, i = 0; y < box.Y + box.Height; ++y)
        for (int x = box.X; x < box.X + box.Width; ++x, ++i) {
            const std::size_t at = static_cast<std::size_t>(y) * width + x;
            const std::uint8_t* in = pixels + at * channels;
            std::uint8_t* was = &previous[at * 3];
            std::uint8_t* showing = &shown[at * 3];
            const bool same = !first && in[0] == was[0] && in[1] == was[1] && in[2] == was[2];
            if (same) {
                keepShown(i, showing);
                continue;
            }
            const std::uint8_t index = indexed.Indices[next++];
            const auto& colour = indexed.Palette[index];
            const std::uint8_t entry[3] = {colour.R, colour.G, colour.B};
            // What is shown already is kept where it is as near as the
            // palette's colour: the box stores it as transparent.
            if (!first && Distance(showing, in) <= Distance(entry, in)) {
                keepShown(i, showing);
            } else {
                boxIndices[i] = index;
                std::copy(entry, entry + 3, showing);
            }
            std::copy(in, in + 3, was);
        }
    WriteFrame(box, indexed, first ? -1 : transparent);
    ++frames;
}

void TGifWriter::WriteFrame(const TBox& box, const gifpalette::TIndexedFrame& indexed, int transparent)
{
    // The colour table: the entries used and the transparent one, in the
    // least power of two that holds them (2 at the least).
    const int entries = std::max(indexed.Used + (transparent >= 0 ? 1 : 0), 1);
    int bits = 1;
    while ((1 << bits) < entries)
        ++bits;
    out.clear();
    // The graphic control: do not dispose, the delay, the transparent entry.
    out.insert(out.end(), {0x21, 0xF9, 0x04, static_cast<std::uint8_t>(0x04 | (transparent >= 0 ? 0x01 : 0x00))});
    U16(out, delay);
    out.push_back(static_cast<std::uint8_t>(std::max(transparent, 0)));
    out.push_back(0x00);
    // The image's box and its own colour table.
    out.push_back(0x2C);
    U16(out, box.X);
    U16(out, box.Y);
    U16(out, box.Width);
    U16(out, box.Height);
    out.push_back(static_cast<std::uint8_t>(0x80 | (bits - 1)));
    for (int i = 0; i < (1 << bits); ++i)
        out.insert(out.end(), {indexed.Palette[i].R, indexed.Palette[i].G, indexed.Palette[i].B});
    // Two ways to store the box, the smaller kept (as gifsicle -O3 tries
    // them): transparent wherever the frame before shows the pixel as well,
    // or its own colour wherever the palette has it exactly, so that flat
    // pictures make the long runs LZW packs best.
    const int symbolBits = std::max(bits, 2);
    Lzw(boxIndices, boxAlternates, symbolBits, packedTransparent);
    swappedIndices = boxIndices;
    swappedAlternates = boxAlternates;
    for (std::size_t i = 0; i < swappedIndices.size(); ++i)
        if (swappedAlternates[i] != NoAlternate) {
            swappedAlternates[i] = swappedIndices[i];
            swappedIndices[i] = static_cast<std::uint8_t>(boxAlternates[i]);
        }
    Lzw(swappedIndices, swappedAlternates, symbolBits, packedOwn);
    const auto& packed = packedOwn.size() < packedTransparent.size() ? packedOwn : packedTransparent;
    out.insert(out.end(), packed.begin(), packed.end());
    sink(out);
}

// LZW with symbols of `symbolBits`, codes from one bit more up to 12 bits,
// the table begun afresh (a clear code) when it is full; packed into
// sub-blocks of 255 bytes.
void TGifWriter::Lzw(const std::vector<std::uint8_t>& indices, const std::vector<std::int16_t>& alternates, int symbolBits,
                     std::vector<std::uint8_t>& into)
{
    const int Clear = 1 << symbolBits, End = Clear + 1, First = Clear + 2, Largest = 4096;
    into.clear();
    into.push_back(static_cast<std::uint8_t>(symbolBits));
    std::vector<std::uint8_t>& packed = lzwBits;
    packed.clear();
    std::uint32_t bits = 0;
    int held = 0, size = symbolBits + 1, next = First;
    const auto emit = [&](int code) {
        bits |= static_cast<std::uint32_t>(code) << held;
        held += size;
        while (held >= 8) {
            packed.push_back(bits & 0xFF);
            bits >>= 8;
            held -= 8;
        }
    };
    codes.assign(static_cast<std::size_t>(Largest) * 256, 0);
    const auto clear = [&] {
        emit(Clear);
        std::fill(codes.begin(), codes.end(), 0);
        size = symbolBits + 1;
        next = First;
    };
    clear();
    int prefix = indices.empty() ? 0 : indices[0];
    bool firstAfterClear = true;
    for (std::size_t i = 1; i < indices.size(); ++i) {
        const std::size_t key = static_cast<std::size_t>(prefix) * 256 + indices[i];
        if (codes[key]) {
            prefix = codes[key];
            continue;
        }
        if (alternates[i] != NoAlternate) {
            if (const auto code = codes[static_cast<std::size_t>(prefix) * 256 + alternates[i]]) {
                prefix = code;
                continue;
            }
        }
        emit(prefix);
        firstAfterClear = false;
        if (next < Largest) {
            codes[key] = static_cast<std::uint16_t>(next);
            // A decoder, one entry behind, widens its codes as it makes this one.
            if (next == (1 << size) && size < 12)
                ++size;
            ++next;
        } else {
            clear();
            firstAfterClear = true;
        }
        prefix = indices[i];
    }
    emit(prefix);
    // The decoder makes one more entry on reading the last code, and may widen.
    if (!firstAfterClear && next < Largest && next == (1 << size) && size < 12)
        ++size;
    emit(End);
    if (held > 0)
        packed.push_back(bits & 0xFF);
    for (std::size_t at = 0; at < packed.size(); at += 255) {
        const std::size_t length = std::min<std::size_t>(255, packed.size() - at);
        into.push_back(static_cast<std::uint8_t>(length));
        into.insert(into.end(), packed.begin() + at, packed.begin() + at + length);
    }
    into.push_back(0x00);
}

void TGifWriter::Finish()
{
    const std::uint8_t trailer = 0x3B;
    sink({&trailer, 1});
}

} // namespace gifwriter
