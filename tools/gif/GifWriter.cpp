#include "GifWriter.h"

#include <algorithm>

namespace gifwriter {

namespace {

// The frame after the first keeps the one before where it leaves pixels
// transparent (disposal 1, "do not dispose"); this entry is the transparent one.
constexpr int Transparent = gifpalette::Colours - 1;

void U16(std::vector<std::uint8_t>& out, unsigned value)
{
    out.push_back(value & 0xFF);
    out.push_back(value >> 8);
}

int Squared(int x) { return x * x; }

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
    const auto& indexed = palettes.Index(changed.data(), changed.size() / 3, 3, first ? gifpalette::Colours : Transparent);

    if (first) {
        previous.resize(static_cast<std::size_t>(width) * height * 3);
        shown.resize(previous.size());
    }
    boxIndices.resize(static_cast<std::size_t>(box.Width) * box.Height);
    std::size_t next = 0;
    for (int y = box.Y, i = 0; y < box.Y + box.Height; ++y)
        for (int x = box.X; x < box.X + box.Width; ++x, ++i) {
            const std::size_t at = static_cast<std::size_t>(y) * width + x;
            const std::uint8_t* in = pixels + at * channels;
            std::uint8_t* was = &previous[at * 3];
            std::uint8_t* showing = &shown[at * 3];
            const bool same = !first && in[0] == was[0] && in[1] == was[1] && in[2] == was[2];
            if (same) {
                boxIndices[i] = Transparent;
                continue;
            }
            const std::uint8_t index = indexed.Indices[next++];
            const auto& colour = indexed.Palette[index];
            const std::uint8_t entry[3] = {colour.R, colour.G, colour.B};
            // What is shown already is kept where it is as near as the
            // palette's colour: the box stores it as transparent.
            if (!first && Distance(showing, in) <= Distance(entry, in)) {
                boxIndices[i] = Transparent;
            } else {
                boxIndices[i] = index;
                std::copy(entry, entry + 3, showing);
            }
            std::copy(in, in + 3, was);
        }
    WriteFrame(box, indexed, !first);
    ++frames;
}

void TGifWriter::WriteFrame(const TBox& box, const gifpalette::TIndexedFrame& indexed, bool transparency)
{
    out.clear();
    // The graphic control: do not dispose, the delay, the transparent entry.
    out.insert(out.end(), {0x21, 0xF9, 0x04, static_cast<std::uint8_t>(0x04 | (transparency ? 0x01 : 0x00))});
    U16(out, delay);
    out.push_back(transparency ? Transparent : 0);
    out.push_back(0x00);
    // The image's box and its own colour table of 256 entries.
    out.push_back(0x2C);
    U16(out, box.X);
    U16(out, box.Y);
    U16(out, box.Width);
    U16(out, box.Height);
    out.push_back(0x80 | 0x07);
    for (const auto& colour : indexed.Palette)
        out.insert(out.end(), {colour.R, colour.G, colour.B});
    Lzw(boxIndices);
    sink(out);
}

// LZW with 8-bit symbols, codes from 9 to 12 bits, the table begun afresh
// (a clear code) when it is full; packed into sub-blocks of 255 bytes.
void TGifWriter::Lzw(const std::vector<std::uint8_t>& indices)
{
    constexpr int Clear = 256, End = 257, First = 258, Largest = 4096;
    out.push_back(8); // the symbols' bits
    std::vector<std::uint8_t> packed;
    std::uint32_t bits = 0;
    int held = 0, size = 9, next = First;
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
        size = 9;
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
        out.push_back(static_cast<std::uint8_t>(length));
        out.insert(out.end(), packed.begin() + at, packed.begin() + at + length);
    }
    out.push_back(0x00);
}

void TGifWriter::Finish()
{
    const std::uint8_t trailer = 0x3B;
    sink({&trailer, 1});
}

} // namespace gifwriter
