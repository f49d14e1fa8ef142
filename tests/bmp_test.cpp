// The BMP reader and LoadBitmapTexture: the independent bmpsuite pictures,
// the outcomes a user sees for broken files, and small hand-made fixtures.
#include "bmp/BmpReader.h"
#include "uTexture.h"

#include "bmp_fixtures.h"
#include "bmp_writer.h"
#include "image.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <set>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <new>
#include <optional>
#include <sstream>

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// The largest single allocation made while a test watches, to show that a
// huge announced picture is refused before anything is allocated.
static std::size_t largestAllocation = 0;
void* operator new(std::size_t size)
{
    largestAllocation = std::max(largestAllocation, size);
    if (void* memory = std::malloc(size ? size : 1))
        return memory;
    throw std::bad_alloc();
}
void operator delete(void* memory) noexcept
{
    std::free(memory); // NOLINT: pairs with the malloc above
}
void operator delete(void* memory, std::size_t) noexcept
{
    std::free(memory);
}

namespace {

const fs::path Suite = fs::path(GREETING_SOURCE_DIR) / ".." / "shared" / "bmpsuite";

Bytes ReadBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

Bytes PixelsOf(const bmp::Picture& picture) { return Bytes(picture.Pixels.begin(), picture.Pixels.end()); }

std::string MessageOf(const Bytes& file)
{
    try {
        bmp::Decode(file);
    } catch (const std::exception& error) {
        return error.what();
    }
    return "";
}

// What the reader says of a file it refuses: the user's text, and why.
struct Refusal {
    std::string message;
    std::optional<bmp::Reason> why; // none: the file is read
    std::string refused = {};       // the value refused, where there is one
    bool operator==(const Refusal&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Refusal& refusal)
{
    return out << '"' << refusal.message << "\" (" << (refusal.why ? bmp::Describe(*refusal.why) : "read") << ") ["
               << refusal.refused << "]";
}

Refusal RefusalOf(const Bytes& file)
{
    try {
        bmp::Decode(file);
    } catch (const bmp::Error& error) {
        return {error.what(), error.Why, error.Refused};
    }
    return {};
}

// 24-bit pictures from a list of RGB triples, top row first.
Bytes Picture24(int width, int height, const Bytes& rgb, bool topDown = false)
{
    return bmpwriter::Encode(width, height, rgb, topDown ? bmpwriter::Variant::Rgb24TopDown : bmpwriter::Variant::Rgb24);
}

void Put32(Bytes& file, size_t at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        file[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// A BMP file made by hand: the file header, `header` (the bitmap header,
// whose first field is its size), `between` (masks, colour table) and the
// pixel bytes, with the pixel offset pointing at them.
Bytes Handmade(const Bytes& header, const Bytes& between, const Bytes& pixels)
{
    Bytes file = {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    file.insert(file.end(), header.begin(), header.end());
    Put32(file, 14, static_cast<std::uint32_t>(header.size()));
    file.insert(file.end(), between.begin(), between.end());
    Put32(file, 10, static_cast<std::uint32_t>(file.size()));
    file.insert(file.end(), pixels.begin(), pixels.end());
    Put32(file, 2, static_cast<std::uint32_t>(file.size()));
    return file;
}

// A Windows bitmap header of `size` bytes (40 and up).
Bytes InfoHeader(std::uint32_t width, std::int32_t height, std::uint16_t bits, std::uint32_t compression,
                 std::uint32_t coloursUsed = 0, std::uint32_t size = 40)
{
    Bytes header(size, 0);
    Put32(header, 4, width);
    Put32(header, 8, static_cast<std::uint32_t>(height));
    header[12] = 1; // planes
    header[14] = static_cast<std::uint8_t>(bits);
    Put32(header, 16, compression);
    Put32(header, 32, coloursUsed);
    return header;
}

// Colour table entries of four bytes (blue, green, red, 0), from RGB.
Bytes Table(std::initializer_list<std::array<std::uint8_t, 3>> colours, std::size_t entryBytes = 4)
{
    Bytes table;
    for (const auto& [r, g, b] : colours) {
        table.insert(table.end(), {b, g, r});
        if (entryBytes == 4)
            table.push_back(0);
    }
    return table;
}

Bytes Words(std::initializer_list<std::uint32_t> values)
{
    Bytes bytes(values.size() * 4);
    std::size_t at = 0;
    for (const std::uint32_t value : values)
        Put32(bytes, (at++) * 4, value);
    return bytes;
}

fs::path TemporaryFolder() { return testsupport::TemporaryFolder(); }
void WriteBytes(const fs::path& path, const Bytes& bytes) { testsupport::WriteFile(path, bytes); }

} // namespace

TEST(BmpSuite, GoodFilesDecodeToTheExpectedPixels)
{
    int checked = 0;
    for (const auto& entry : fs::directory_iterator(Suite / "good")) {
        const std::string name = entry.path().stem().string();
        SCOPED_TRACE(name);
        const auto expectedBytes = ReadBytes(Suite / "expected" / (name + ".ppm"));
        const desktop::Image expected = desktop::ParsePpm(std::string(expectedBytes.begin(), expectedBytes.end()));
        bmp::Picture picture;
        ASSERT_NO_THROW(picture = bmp::Decode(bmp::ReadWholeFile(entry.path())));
        ASSERT_EQ(picture.Width, expected.width);
        ASSERT_EQ(picture.Height, expected.height);
        ASSERT_EQ(picture.Pixels.size(), expected.rgb.size());
        const int tolerance = name.starts_with("rgb16") ? 1 : 0;
        size_t wrong = 0;
        for (size_t i = 0; i < expected.rgb.size(); ++i)
            wrong += std::abs(picture.Pixels[i] - expected.rgb[i]) > tolerance;
        EXPECT_EQ(wrong, 0u);
        ++checked;
    }
    EXPECT_GT(checked, 20);
}

// The driver hands the pixels to their decoder as the input gives them:
// byte by byte, every suite file, good or bad, comes out as it does whole.
TEST(BmpSuite, EveryFileDecodesTheSameOneByteAtATime)
{
    int checked = 0;
    for (const char* folder : {"good", "bad"})
        for (const auto& entry : fs::directory_iterator(Suite / folder)) {
            if (entry.path().filename() == "reallybig.bmp")
                continue; // refused before its pixels
            SCOPED_TRACE(entry.path().filename().string());
            const Bytes file = ReadBytes(entry.path());
            std::string whole, piecewise;
            try {
                const bmp::Picture picture = bmp::Decode(file);
                whole = std::to_string(picture.Width) + "x" + std::to_string(picture.Height) + ":" +
                        std::string(picture.Pixels.begin(), picture.Pixels.end());
            } catch (const bmp::Error& error) {
                whole = error.what();
            }
            try {
                const bmp::Picture picture = bmp::Decode(file, 1);
                piecewise = std::to_string(picture.Width) + "x" + std::to_string(picture.Height) + ":" +
                            std::string(picture.Pixels.begin(), picture.Pixels.end());
            } catch (const bmp::Error& error) {
                piecewise = error.what();
            }
            EXPECT_TRUE(whole == piecewise) << whole.substr(0, 40) << " against " << piecewise.substr(0, 40);
            ++checked;
        }
    EXPECT_GT(checked, 40);
}

// The process's largest address space so far: large buffers are mapped
// straight from the kernel, where operator new does not see them.
long PeakAddressSpaceKiB()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmPeak:", 0) == 0)
            return std::stol(line.substr(7));
    return -1;
}

TEST(BmpSuite, BadFilesGiveTheirMessageOrPictureAndNothingHuge)
{
    // Every broken suite file: the message a user is shown, or the size of
    // the picture that is still made of it.
    using enum bmp::Reason;
    const auto invalid = [](bmp::Reason why, std::string refused) { return Refusal{"Bitmap image is not valid", why, refused}; };
    const auto picture = [](const char* size) { return Refusal{size, std::nullopt}; };
    const std::map<std::string, Refusal> outcomes = {
        {"badbitcount.bmp", invalid(Depth, "30000")},
        {"badbitssize.bmp", picture("127 x 64")},
        {"baddens1.bmp", picture("127 x 64")},
        {"baddens2.bmp", picture("127 x 64")},
        {"badfilesize.bmp", picture("127 x 64")},
        {"badheadersize.bmp", invalid(HeaderSize, "66 bytes")},
        {"badpalettesize.bmp", {"Stream read error", ColourTableCut}},
        {"badplanes.bmp", invalid(Planes, "30000")},
        {"badrle.bmp", picture("127 x 64")},
        {"badrle4.bmp", picture("127 x 64")},
        {"badrle4bis.bmp", picture("127 x 64")},
        {"badrle4ter.bmp", picture("127 x 64")},
        {"badrlebis.bmp", picture("127 x 64")},
        {"badrleter.bmp", picture("127 x 64")},
        {"badwidth.bmp", invalid(Size, "-127 x 64")},
        {"pal8badindex.bmp", picture("127 x 64")},
        {"reallybig.bmp", {"System Error.  Code: 12.\nCannot allocate memory", TooLarge, "3000000 x 2000000"}},
        {"rgb16-880.bmp", picture("127 x 64")},
        {"rletopdown.bmp", invalid(Compression, "1 at 8 bits per pixel, top-down")},
        {"shortfile.bmp", picture("127 x 64")},
    };
    size_t seen = 0;
    for (const auto& entry : fs::directory_iterator(Suite / "bad")) {
        const std::string name = entry.path().filename().string();
        SCOPED_TRACE(name);
        const Bytes file = ReadBytes(entry.path());
        largestAllocation = 0;
        const long peakBefore = PeakAddressSpaceKiB();
        Refusal outcome;
        try {
            const bmp::Picture read = bmp::Decode(file);
            EXPECT_EQ(read.Pixels.size(), size_t(read.Width) * read.Height * 3);
            outcome.message = std::to_string(read.Width) + " x " + std::to_string(read.Height);
        } catch (const bmp::Error& error) {
            outcome = {error.what(), error.Why, error.Refused};
        }
        ASSERT_TRUE(outcomes.count(name)) << "a suite file the table does not know";
        EXPECT_EQ(outcome, outcomes.at(name));
        ++seen;
        if (name == "reallybig.bmp") {
            EXPECT_LT(largestAllocation, 1u << 20);
            EXPECT_LT(PeakAddressSpaceKiB() - peakBefore, 64 << 10);
        }
    }
    EXPECT_EQ(seen, outcomes.size());
}

// A 2 x 1 32-bit picture, red then blue, whose masks stand inside an
// information header of `size` bytes (52 and up), not after it. They are
// not the usual ones: red in the second byte, green in the third, blue in
// the fourth.
Bytes MasksInHeader(std::uint32_t size)
{
    Bytes file = {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    Bytes header(size, 0);
    Put32(header, 0, size);
    Put32(header, 4, 2);
    Put32(header, 8, 1);
    header[12] = 1;  // planes
    header[14] = 32; // bits
    Put32(header, 16, 3);
    Put32(header, 40, 0x0000FF00);
    Put32(header, 44, 0x00FF0000);
    Put32(header, 48, 0xFF000000);
    file.insert(file.end(), header.begin(), header.end());
    Put32(file, 10, static_cast<std::uint32_t>(file.size()));
    file.insert(file.end(), {0, 0xFF, 0, 0, 0, 0, 0, 0xFF}); // red, blue
    return file;
}

TEST(BmpReader, SmallPicturesComeOutTopRowFirstAsRgb)
{
    const Bytes redBlue = {0xFF, 0, 0, 0, 0, 0xFF};
    const Bytes greenWhite = {0, 0xFF, 0, 0xFF, 0xFF, 0xFF};
    const struct {
        const char* name;
        Bytes file;
        int width, height;
        Bytes rgb;
    } cases[] = {
        {"2x1 red, blue", Picture24(2, 1, redBlue), 2, 1, redBlue},
        {"1x2 green over white, bottom-up", Picture24(1, 2, greenWhite), 1, 2, greenWhite},
        {"1x2 green over white, top-down", Picture24(1, 2, greenWhite, true), 1, 2, greenWhite},
        {"1x2 8-bit table", bmpwriter::Encode(1, 2, greenWhite, bmpwriter::Variant::Pal8), 1, 2, greenWhite},
        {"1x2 RLE8", bmpwriter::Encode(1, 2, greenWhite, bmpwriter::Variant::Rle8), 1, 2, greenWhite},
        {"2x1 RLE4", bmpwriter::Encode(2, 1, redBlue, bmpwriter::Variant::Rle4), 2, 1, redBlue},
        {"2x1 1-bit", bmpwriter::Encode(2, 1, redBlue, bmpwriter::Variant::Pal1), 2, 1, redBlue},
        {"2x1 32-bit masks", bmpwriter::Encode(2, 1, redBlue, bmpwriter::Variant::BitFields32), 2, 1, redBlue},
        {"2x1 16-bit 5-6-5", bmpwriter::Encode(2, 1, redBlue, bmpwriter::Variant::BitFields16), 2, 1, redBlue},
        // 5- and 6-bit channels scaled to 8 bits, rounded to nearest: 16 of 31
        // is 132 (131.6), 16 of 63 is 65 (64.8), 4 of 31 is 33 (32.9).
        {"1x1 16-bit 5-6-5, middle values", bmpwriter::Encode(1, 1, {0x80, 0x40, 0x20}, bmpwriter::Variant::BitFields16),
         1, 1, {132, 65, 33}},
        {"2x1 masks inside a 52-byte header", MasksInHeader(52), 2, 1, redBlue},
        {"2x1 masks inside a 56-byte header", MasksInHeader(56), 2, 1, redBlue},
        {"2x1 masks inside a 108-byte header", MasksInHeader(108), 2, 1, redBlue},
        {"2x1 masks inside a 124-byte header", MasksInHeader(124), 2, 1, redBlue},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const bmp::Picture picture = bmp::Decode(c.file);
        EXPECT_EQ(picture.Width, c.width);
        EXPECT_EQ(picture.Height, c.height);
        EXPECT_EQ(PixelsOf(picture), c.rgb);
    }
}

// Formats Windows reads beside the common ones, and masked channels of
// every width scaled as round(v * 255 / (2^n - 1)).
TEST(BmpReader, TwoBitTablesFourMasksAndChannelsOfAnyWidth)
{
    const Bytes redBlue = {0xFF, 0, 0, 0, 0, 0xFF};
    // 4 x 1 with four colours, indices 0 to 3 in one byte.
    EXPECT_EQ(PixelsOf(bmp::Decode(Handmade(InfoHeader(4, 1, 2, 0), Table({{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {9, 9, 9}}),
                                            {0x1B, 0, 0, 0}))),
              (Bytes{255, 0, 0, 0, 255, 0, 0, 0, 255, 9, 9, 9}));
    // Compression 6: red, green, blue and alpha masks, after a 40-byte
    // header or inside a 56-byte one; red in the second byte.
    const Bytes pixels = {0x80, 0xFF, 0, 0, 0x80, 0, 0, 0xFF}; // red, blue, alpha in the low byte
    EXPECT_EQ(PixelsOf(bmp::Decode(Handmade(InfoHeader(2, 1, 32, 6), Words({0xFF00, 0xFF0000, 0xFF000000, 0xFF}), pixels))),
              redBlue);
    // Its pixel offset pointing into the header cannot be used: the pixels
    // follow the four masks.
    Bytes unusableOffset = Handmade(InfoHeader(2, 1, 32, 6), Words({0xFF00, 0xFF0000, 0xFF000000, 0xFF}), pixels);
    Put32(unusableOffset, 10, 20);
    EXPECT_EQ(PixelsOf(bmp::Decode(unusableOffset)), redBlue);
    // The usual red and green masks with blue in the top byte: blue is read
    // from there, not from the usual low byte.
    EXPECT_EQ(PixelsOf(bmp::Decode(Handmade(InfoHeader(2, 1, 32, 3), Words({0xFF0000, 0xFF00, 0xFF000000}),
                                            {0x11, 0, 0xFF, 0, 0x22, 0, 0, 0xFF}))),
              (Bytes{0xFF, 0, 0, 0, 0, 0xFF}));
    Bytes header56 = InfoHeader(2, 1, 32, 6, 0, 56);
    Put32(header56, 40, 0xFF00);
    Put32(header56, 44, 0xFF0000);
    Put32(header56, 48, 0xFF000000);
    Put32(header56, 52, 0xFF);
    EXPECT_EQ(PixelsOf(bmp::Decode(Handmade(header56, {}, pixels))), redBlue);

    // 32-bit pixels with channels of 11, 10 and 7 bits, each value of a
    // channel at its top; and a 16-bit one of 7, 5 and 4 bits.
    const struct {
        int bits;
        std::array<std::uint32_t, 3> masks;
    } layouts[] = {{32, {0xFFE00000, 0x001FF800, 0x000007F0}}, {16, {0xFE00, 0x01F0, 0x000F}}};
    for (const auto& layout : layouts) {
        Bytes stored, expected;
        const int width = 128;
        for (int x = 0; x < width; ++x) {
            std::uint32_t pixel = 0;
            for (const std::uint32_t mask : layout.masks) {
                const int shift = std::countr_zero(mask);
                const std::uint32_t maximum = mask >> shift;
                const std::uint32_t value = static_cast<std::uint32_t>(x * 37 + shift) % (maximum + 1);
                pixel |= value << shift;
                expected.push_back(static_cast<std::uint8_t>(std::lround(value * 255.0 / maximum)));
            }
            for (int byte = 0; byte < layout.bits / 8; ++byte)
                stored.push_back(static_cast<std::uint8_t>(pixel >> (8 * byte)));
        }
        const Bytes file = Handmade(InfoHeader(width, 1, layout.bits, 3),
                                    Words({layout.masks[0], layout.masks[1], layout.masks[2]}), stored);
        EXPECT_EQ(PixelsOf(bmp::Decode(file)), expected) << layout.bits << " bits";
    }
}

// OS/2 1.x headers say nothing of their colour table's length: the table is
// what fits before the pixels.
TEST(BmpReader, AnOs2CoreTableIsWhatFitsBeforeThePixels)
{
    Bytes core = {12, 0, 0, 0, 2, 0, 1, 0, 1, 0, 8, 0}; // 2 x 1, one plane, 8 bits
    EXPECT_EQ(PixelsOf(bmp::Decode(Handmade(core, Table({{255, 0, 0}, {0, 0, 255}}, 3), {0, 1, 0, 0}))),
              (Bytes{0xFF, 0, 0, 0, 0, 0xFF}));
    core[10] = 4; // 4 bits, three colours
    EXPECT_EQ(PixelsOf(bmp::Decode(Handmade(core, Table({{255, 0, 0}, {0, 0, 255}, {0, 255, 0}}, 3), {0x21, 0, 0, 0}))),
              (Bytes{0, 255, 0, 0, 0, 255}));
}

// The same picture with an OS/2 2.x header of `size` bytes (16 to 64) in
// place of the 40-byte one.
Bytes WithOs2Header(const Bytes& windows, std::uint32_t size)
{
    const std::uint32_t offset = windows[10] | windows[11] << 8;
    Bytes file(windows.begin(), windows.begin() + 14);
    Bytes header(windows.begin() + 14, windows.begin() + 54);
    header.resize(size, 0); // cut after the bit count, or padded with OS/2's own fields
    file.insert(file.end(), header.begin(), header.end());
    file.insert(file.end(), windows.begin() + 54, windows.end()); // colour table and pixels
    Put32(file, 14, size);
    Put32(file, 10, offset - 40 + size);
    return file;
}

TEST(BmpReader, Os2HeadersOfEverySizeAreRead)
{
    const Bytes redBlue = {0xFF, 0, 0, 0, 0, 0xFF};
    // Up to 35 bytes the header ends before the colours-used field.
    for (const std::uint32_t size : {16u, 20u, 24u, 32u, 35u, 36u, 64u}) {
        for (const auto variant : {bmpwriter::Variant::Rgb24, bmpwriter::Variant::Pal8}) {
            const Bytes file = WithOs2Header(bmpwriter::Encode(2, 1, redBlue, variant), size);
            if (size < 40 && variant == bmpwriter::Variant::Pal8)
                continue; // too short to say how many colours; all 256 would be expected
            EXPECT_EQ(PixelsOf(bmp::Decode(file)), redBlue) << size << " bytes";
        }
    }
    // A 36-byte header says how many colours its table has: two here, and
    // the pixels follow them (the pixel offset points into the header).
    Bytes twoColours = Handmade(InfoHeader(2, 1, 8, 0, 2, 36), Table({{255, 0, 0}, {0, 0, 255}}), {0, 1, 0, 0});
    Put32(twoColours, 10, 20);
    EXPECT_EQ(PixelsOf(bmp::Decode(twoColours)), redBlue);

    // OS/2's compression 3 is Huffman, not read here. A 32-bit picture with
    // its masks in place would be a good bit-field picture under Windows'
    // numbering: only the OS/2 rule refuses it.
    const Bytes huffman = WithOs2Header(bmpwriter::Encode(2, 1, redBlue, bmpwriter::Variant::BitFields32), 64);
    EXPECT_EQ(MessageOf(huffman), "Bitmap image is not valid");
}

// greeting-check --verbose says why a picture was refused: each reason in
// words of its own.
TEST(BmpReader, EveryReasonHasWordsOfItsOwn)
{
    std::set<std::string> seen;
    for (int reason = 0; reason <= static_cast<int>(bmp::Reason::CannotRead); ++reason) {
        const std::string words = bmp::Describe(static_cast<bmp::Reason>(reason));
        EXPECT_FALSE(words.empty()) << reason;
        EXPECT_TRUE(seen.insert(words).second) << "said of two reasons: " << words;
    }
}

TEST(BmpReader, PicturesOfAnyWidthComeBackAsWritten)
{
    // Every row length and start alignment the row decoders meet, in each
    // variant that keeps colours exactly.
    using bmpwriter::Variant;
    bmpfixtures::TNoise noise{12};
    for (const int width : {1, 2, 3, 5, 15, 16, 17, 21, 31, 32, 33, 47, 64, 100, 129}) {
        const int height = 3;
        Bytes rgb(static_cast<size_t>(width) * height * 3);
        for (auto& byte : rgb)
            byte = noise.Byte();
        for (const Variant variant : {Variant::Rgb24, Variant::Rgb24TopDown, Variant::BitFields32, Variant::Rgb32}) {
            const bmp::Picture picture = bmp::Decode(bmpwriter::Encode(width, height, rgb, variant));
            EXPECT_EQ(PixelsOf(picture), rgb) << "width " << width << ", variant " << int(variant);
        }
    }
}

TEST(BmpReader, BrokenFilesGiveTheMessagesUsersSee)
{
    const Bytes good = Picture24(2, 1, {0xFF, 0, 0, 0, 0, 0xFF});
    const Bytes table = bmpwriter::Encode(2, 1, {0xFF, 0, 0, 0, 0, 0xFF}, bmpwriter::Variant::Pal8);
    const Bytes masks = bmpwriter::Encode(2, 1, {0xFF, 0, 0, 0, 0, 0xFF}, bmpwriter::Variant::BitFields32);
    const auto with = [](Bytes file, size_t at, std::uint32_t value, int bytes = 4) {
        for (int i = 0; i < bytes; ++i)
            file[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
        return file;
    };
    const auto cut = [](Bytes file, size_t size) {
        file.resize(size);
        return file;
    };
    using enum bmp::Reason;
    const auto invalid = [](bmp::Reason why, std::string refused = {}) {
        return Refusal{"Bitmap image is not valid", why, refused};
    };
    const auto stream = [](bmp::Reason why) { return Refusal{"Stream read error", why}; };
    const auto tooLarge = [](std::string size) { return Refusal{"System Error.  Code: 12.\nCannot allocate memory", TooLarge, size}; };
    const Refusal read{};
    const struct {
        const char* name;
        Bytes file;
        Refusal outcome;
    } cases[] = {
        {"empty file", {}, read},
        {"not BM", with(good, 0, 'P' | 'K' << 8, 2), invalid(Signature)},
        {"planes 2", with(good, 26, 2, 2), invalid(Planes, "2")},
        {"planes 0", with(good, 26, 0, 2), invalid(Planes, "0")},
        {"shorter than the file header", cut(good, 13), stream(FileHeaderCut)},
        {"only the file header", cut(good, 14), invalid(HeaderCut)},
        {"ends inside the bitmap header", cut(good, 30), invalid(HeaderCut)},
        {"header size 8", with(good, 14, 8), invalid(HeaderSize, "8 bytes")},
        {"header size 100", with(good, 14, 100), invalid(HeaderSize, "100 bytes")},
        {"ends inside the colour table", cut(table, 14 + 40 + 5), stream(ColourTableCut)},
        {"ends inside the masks", cut(masks, 14 + 40 + 6), stream(MasksCut)},
        {"alpha bit fields, ends inside the alpha mask", cut(with(masks, 30, 6), 14 + 40 + 14), stream(MasksCut)},
        {"masks not in one run", with(masks, 54, 0x00FF00FF), invalid(Masks, "0x00FF00FF")},
        {"JPEG inside", with(good, 30, 4), invalid(Compression, "4 at 24 bits per pixel")},
        {"PNG inside", with(good, 30, 5), invalid(Compression, "5 at 24 bits per pixel")},
        {"RLE8 on a 24-bit picture", with(good, 30, 1), invalid(Compression, "1 at 24 bits per pixel")},
        {"RLE8 on a 4-bit picture", with(bmpwriter::Encode(2, 1, {0xFF, 0, 0, 0, 0, 0xFF}, bmpwriter::Variant::Pal4), 30, 1),
         invalid(Compression, "1 at 4 bits per pixel")},
        {"RLE8 on a 1-bit picture", with(bmpwriter::Encode(2, 1, {0xFF, 0, 0, 0, 0, 0xFF}, bmpwriter::Variant::Pal1), 30, 1),
         invalid(Compression, "1 at 1 bit per pixel")},
        {"RLE4 on an 8-bit picture", with(table, 30, 2), invalid(Compression, "2 at 8 bits per pixel")},
        {"bit fields on a 24-bit picture, cut in its masks", cut(with(good, 30, 3), 14 + 40 + 2), invalid(Compression, "3 at 24 bits per pixel")},
        {"RLE4, top-down", with(bmpwriter::Encode(2, 1, {0xFF, 0, 0, 0, 0, 0xFF}, bmpwriter::Variant::Rle4), 22, 0xFFFFFFFF),
         invalid(Compression, "2 at 4 bits per pixel, top-down")},
        {"bit count 3", with(good, 28, 3, 2), invalid(Depth, "3")},
        {"bit count 64", with(good, 28, 64, 2), invalid(Depth, "64")},
        {"width 0", with(good, 18, 0), invalid(Size, "0 x 1")},
        {"height 0", with(good, 22, 0), invalid(Size, "2 x 0")},
        {"negative width", with(good, 18, 0xFFFFFFFE), invalid(Size, "-2 x 1")},
        {"16385 x 16384", with(with(good, 18, 16385), 22, 16384), tooLarge("16385 x 16384")},
        {"sizes that overflow", with(with(good, 18, 0x7FFFFFFF), 22, 0x7FFFFFFF), tooLarge("2147483647 x 2147483647")},
        {"no pixel data at all", cut(good, 54), read},
        {"bytes after the pixels", [&] { Bytes f = good; f.insert(f.end(), 100, 0xAB); return f; }(), read},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RefusalOf(c.file), c.outcome) << c.name;
}

TEST(BmpReader, MissingPixelsAndUnknownIndicesAreBlack)
{
    // Bottom row first in the file: cutting the file keeps the bottom row,
    // and of the top row its complete pixels, whether the cut falls between
    // pixels or inside one.
    for (const size_t kept : {3u, 4u, 5u}) {
        Bytes file = Picture24(2, 2, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
        file.resize(file.size() - 8 + kept);
        EXPECT_EQ(PixelsOf(bmp::Decode(file)), (Bytes{1, 2, 3, 0, 0, 0, 7, 8, 9, 10, 11, 12})) << kept << " bytes kept";
    }

    // An 8-bit picture with a two-entry table whose second pixel has index
    // 7, read after one whose table is all white: no colour is left over.
    Bytes whiteTable = Table({{255, 255, 255}});
    for (int i = 1; i < 256; ++i)
        whiteTable.insert(whiteTable.end(), {255, 255, 255, 0});
    bmp::Decode(Handmade(InfoHeader(2, 1, 8, 0, 256), whiteTable, {0, 7, 0, 0}));
    Bytes paletted = bmpwriter::Encode(2, 1, {0xFF, 0, 0, 0, 0, 0xFF}, bmpwriter::Variant::Pal8);
    paletted[paletted.size() - 3] = 7;
    EXPECT_EQ(PixelsOf(bmp::Decode(paletted)), (Bytes{0xFF, 0, 0, 0, 0, 0}));
}

TEST(BmpReader, PixelOffsetIsUsedOnlyWhenItPointsPastTheTableIntoTheFile)
{
    // A 1x1 24-bit picture whose pixel follows a 4-byte gap.
    Bytes base = Picture24(1, 1, {0x10, 0x20, 0x30});
    base.insert(base.begin() + 54, {0xAA, 0xBB, 0xCC, 0xDD});
    const struct {
        std::uint32_t offset;
        Bytes rgb;
    } cases[] = {
        {58, {0x10, 0x20, 0x30}},  // past the gap: used
        {54, {0xCC, 0xBB, 0xAA}},  // right after the headers
        {20, {0xCC, 0xBB, 0xAA}},  // inside the header: not used
        {5000, {0xCC, 0xBB, 0xAA}}, // past the end: not used
        {static_cast<std::uint32_t>(base.size()), {0xCC, 0xBB, 0xAA}}, // at the end: not used
    };
    for (const auto& c : cases) {
        Bytes file = base;
        Put32(file, 10, c.offset);
        EXPECT_EQ(PixelsOf(bmp::Decode(file)), c.rgb) << c.offset;
    }
}

TEST(BmpReader, RunLengthStreamsSkipAndStopWhereTheyAsk)
{
    // RLE8 pictures with a two-entry table, black and blue (index 1).
    const auto picture = [](std::uint32_t width, std::uint32_t height, const Bytes& stream) {
        Bytes file = bmpwriter::Encode(1, 1, {0, 0, 0}, bmpwriter::Variant::Rle8);
        file.resize(14 + 40);
        Put32(file, 18, width);
        Put32(file, 22, height);
        Put32(file, 46, 2);
        file.insert(file.end(), {0, 0, 0, 0, 0xFF, 0, 0, 0});
        Put32(file, 10, static_cast<std::uint32_t>(file.size()));
        file.insert(file.end(), stream.begin(), stream.end());
        return file;
    };
    const std::uint8_t K = 0, B = 1; // black, blue
    const struct {
        const char* name;
        Bytes file;
        std::vector<std::uint8_t> expected; // one index a pixel, top row first
    } cases[] = {
        // Bottom row: a run of 2, then delta (1, 1) to x = 3 of the top row,
        // where an absolute run of 3 is cut at the row's end.
        {"cut absolute run", picture(4, 2, {2, 1, 0, 2, 1, 1, 0, 3, 1, 1, 1, 0, 0, 1}), {K, K, K, B, B, B, K, K}},
        // The file ends inside an absolute run of 4: the two of its pixels
        // that came are drawn.
        {"file cut inside an absolute run", picture(4, 1, {0, 4, 1, 1}), {B, B, K, K}},
        // A run of 2, an uneven delta (1, 2) to x = 3 of the top row, a run of
        // 1, then the end of the picture: the run of 2 after it draws nothing.
        {"uneven delta, run after the end",
         picture(6, 3, {2, 1, 0, 2, 1, 2, 1, 1, 0, 1, 2, 1}),
         {K, K, K, B, K, K, K, K, K, K, K, K, B, B, K, K, K, K}},
        // A delta to the last pixel of the only row, then an absolute run of
        // 3: only its first pixel fits.
        {"absolute run at the row's end", picture(4, 1, {0, 2, 3, 0, 0, 3, 1, 1, 1, 0, 0, 1}), {K, K, K, B}},
        // The same on the upper row, where what spilled over would land on
        // the row below it.
        {"absolute run at the upper row's end", picture(4, 2, {0, 0, 0, 2, 3, 0, 0, 3, 1, 1, 1, 0, 0, 1}),
         {K, K, K, B, K, K, K, K}},
        // A run of 5 on the upper row of 2 pixels: cut at the row's end, not
        // spilling onto the row below it.
        {"run longer than the upper row", picture(2, 2, {0, 0, 5, 1, 0, 0, 0, 1}), {B, B, K, K}},
        // The end of the picture is not the end of a line: the run after it
        // must not go to the top row.
        {"end of picture, then a run", picture(2, 2, {1, 1, 0, 1, 2, 1}), {K, K, B, K}},
        // Short runs where the row has room for eight more pixels (written
        // eight at a time), then what leaves the pixels after them unwritten:
        // the end of a line, a delta, the end of the file.
        {"short runs, then the end of a line", picture(12, 2, {1, 1, 0, 0, 2, 1, 0, 1}),
         {B, B, K, K, K, K, K, K, K, K, K, K, B, K, K, K, K, K, K, K, K, K, K, K}},
        {"short runs, then a delta", picture(12, 1, {3, 1, 0, 2, 4, 0, 1, 1, 0, 1}), {B, B, B, K, K, K, K, B, K, K, K, K}},
        {"short runs, then the file's end", picture(12, 1, {2, 1, 1}), {B, B, K, K, K, K, K, K, K, K, K, K}},
        // Long runs (written sixteen pixels at a time) that end short of a
        // block of sixteen: before a delta, at the end of the upper row
        // (above the row below it) and of the only row (the picture's end).
        {"long run, then a delta", picture(40, 1, {31, 1, 0, 2, 2, 0, 1, 1, 0, 1}),
         [&] {
             std::vector<std::uint8_t> row(40, K);
             std::fill_n(row.begin(), 31, B);
             row[33] = B;
             return row;
         }()},
        {"long run to the upper row's end", picture(31, 2, {0, 0, 31, 1, 0, 1}),
         [&] {
             std::vector<std::uint8_t> rows(62, K);
             std::fill_n(rows.begin(), 31, B);
             return rows;
         }()},
        {"long run to the only row's end", picture(31, 1, {40, 1, 0, 1}), std::vector<std::uint8_t>(31, B)},
    };
    for (const auto& c : cases) {
        Bytes expected;
        for (const std::uint8_t index : c.expected)
            expected.insert(expected.end(), {0, 0, std::uint8_t(index == B ? 0xFF : 0)});
        EXPECT_EQ(PixelsOf(bmp::Decode(c.file)), expected) << c.name;
    }
}

// Run-length pictures start black, whatever memory the process used
// before: a buffer of a size that malloc hands out again (1.5 MiB, after
// two pictures of that size have come and gone) is cleared too.
TEST(BmpReader, RunLengthPicturesStartBlackInReusedMemory)
{
    const int width = 512, height = 1024;
    const Bytes white(static_cast<size_t>(width) * height * 3, 0xFF);
    for (int round = 0; round < 2; ++round)
        EXPECT_EQ(bmp::Decode(Picture24(width, height, white)).Pixels.size(), white.size());
    const Bytes endOnly =
        Handmade(InfoHeader(width, height, 8, 1, 2), Table({{255, 255, 255}, {255, 255, 255}}), {0, 1});
    const bmp::Picture picture = bmp::Decode(endOnly);
    ASSERT_EQ(picture.Pixels.size(), white.size());
    EXPECT_TRUE(std::all_of(picture.Pixels.begin(), picture.Pixels.end(), [](std::uint8_t byte) { return byte == 0; }));
}

// The largest picture the reader builds is read; a stream that is only the
// end-of-picture code costs it no memory but the headers'.
TEST(BmpReader, TheLargestPictureIsRead)
{
    const Bytes table = Table({{0, 0, 0}, {0, 0, 255}});
    const bmp::Picture largest = bmp::Decode(Handmade(InfoHeader(16384, 16384, 8, 1, 2), table, {0, 1}));
    EXPECT_EQ(largest.Width, 16384);
    EXPECT_EQ(largest.Height, 16384);
    EXPECT_EQ(largest.Pixels.size(), std::size_t{16384} * 16384 * 3);
    EXPECT_EQ(RefusalOf(Handmade(InfoHeader(16384, 16385, 8, 1, 2), table, {0, 1})).why, bmp::Reason::TooLarge);
}

// 8- and 24-bit rows are decoded many pixels at a time where the processor
// can, and their first and last pixels one by one: every width around those
// steps, rows starting at every alignment, all 256 colours of a table.
TEST(BmpReader, PicturesOfEveryWidthComeBackAsWritten)
{
    const auto colour = [](unsigned index) {
        return std::array<std::uint8_t, 3>{std::uint8_t(index), std::uint8_t(index * 37 + 11), std::uint8_t(255 - index / 3)};
    };
    bmpfixtures::TNoise noise{3};
    using bmpwriter::Variant;
    for (const auto& [variant, bits] : {std::pair{Variant::Pal8, 8}, {Variant::Rgb24, 24}, {Variant::Pal4, 4}, {Variant::Pal1, 1}}) {
        const unsigned colours = bits < 24 ? 1u << bits : 256;
        for (const int height : {1, 5}) {
            for (int width = 1; width <= 400; width += width < 120 ? 13 : 1) {
                Bytes rgb;
                for (int i = 0; i < width * height; ++i) {
                    // The first pixels take every colour once, the rest any.
                    const auto c = colour(i < int(colours) ? unsigned(i) : (noise.Next() >> 16) % colours);
                    rgb.insert(rgb.end(), c.begin(), c.end());
                }
                const bmp::Picture picture = bmp::Decode(bmpwriter::Encode(width, height, rgb, variant));
                ASSERT_EQ(PixelsOf(picture), rgb) << width << " x " << height << ", " << bits << "-bit";
            }
        }
    }
}

TEST(BmpReader, LargePicturesReadWhileDecodingMatchTheWholeFileDecode)
{
    // Over 4 MiB, pictures are decoded while they are read; the result must
    // be the same picture, whatever the variant, width, pixel offset or cut.
    using bmpwriter::Variant;
    const fs::path folder = TemporaryFolder();
    bmpfixtures::TNoise noise{7};
    const auto picture = [&](int width, int height) { return bmpfixtures::NoisePicture(width, height, noise); };
    struct Case {
        const char* name;
        Bytes file;
    };
    std::vector<Case> cases;
    cases.push_back({"24-bit bottom-up", bmpwriter::Encode(1501, 1003, picture(1501, 1003), Variant::Rgb24)});
    cases.push_back({"24-bit top-down", bmpwriter::Encode(1024, 1500, picture(1024, 1500), Variant::Rgb24TopDown)});
    cases.push_back({"32-bit masks", bmpwriter::Encode(1299, 900, picture(1299, 900), Variant::BitFields32)});
    cases.push_back({"8-bit table", bmpwriter::Encode(2999, 1601, picture(2999, 1601), Variant::Pal8)});
    cases.push_back({"24-bit one long row", bmpwriter::Encode(1 << 21, 1, picture(1 << 21, 1), Variant::Rgb24)});
    {
        // A colour table of 20,000 entries, 80,000 bytes: it runs past the
        // first bytes read; its entries past 256 name no colour.
        Bytes longTable = cases[3].file;
        const std::uint32_t used = longTable[46] | longTable[47] << 8;
        longTable.insert(longTable.begin() + 54 + 4 * used, size_t(20000 - used) * 4, 0x77);
        Put32(longTable, 46, 20000);
        Put32(longTable, 10, 54 + 20000 * 4);
        cases.push_back({"8-bit with a table past the first 64 KiB", longTable});
    }
    Bytes cut = cases[0].file;
    cut.resize(cut.size() - 123457);
    cases.push_back({"24-bit cut inside a row", cut});
    Bytes gap = cases[1].file;
    gap.insert(gap.begin() + 54, 100, 0x5A);
    Put32(gap, 10, 54 + 100);
    cases.push_back({"24-bit with a gap before the pixels", gap});
    Bytes badOffset = cases[2].file;
    Put32(badOffset, 10, 0xFFFFFF00);
    cases.push_back({"32-bit with an offset past the end", badOffset});

    // Run-length streams of every kind of token, so that the pieces read
    // cut runs, deltas and absolute runs anywhere; a run follows the end of
    // the picture and must change nothing.
    for (const bool fourBit : {false, true}) {
        const Bytes file = bmpfixtures::EveryTokenRunLength(3001, fourBit ? 7007 : 4003, fourBit, noise);
        cases.push_back({fourBit ? "RLE4, every token" : "RLE8, every token", file});
        Bytes tail = file;
        tail.resize(tail.size() - 777777);
        cases.push_back({fourBit ? "RLE4 cut off" : "RLE8 cut off", tail});
    }

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_GT(c.file.size(), bmp::StreamingThresholdBytes);
        const fs::path path = folder / "large.bmp";
        WriteBytes(path, c.file);
        const bmp::Picture streamed = bmp::DecodeFile(path);
        const bmp::Picture whole = bmp::Decode(c.file);
        EXPECT_EQ(streamed.Width, whole.Width);
        EXPECT_EQ(streamed.Height, whole.Height);
        EXPECT_TRUE(streamed.Pixels == whole.Pixels);
    }
    fs::remove_all(folder);
}

TEST(LoadBitmapTexture, FillsTheRecordOrLeavesItUnchanged)
{
    const fs::path folder = TemporaryFolder();
    WriteBytes(folder / "ok.bmp", Picture24(2, 1, {0xFF, 0, 0, 0, 0, 0xFF}));
    WriteBytes(folder / "bad.bmp", {'P', 'K', 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15});

    TGLTexture texture;
    LoadBitmapTexture(folder / "ok.bmp", texture);
    EXPECT_EQ(texture.Width, 2);
    EXPECT_EQ(texture.Height, 1);
    EXPECT_EQ(Bytes(texture.Data.begin(), texture.Data.end()), (Bytes{0xFF, 0, 0, 0, 0, 0xFF}));

    EXPECT_THROW(LoadBitmapTexture(folder / "bad.bmp", texture), std::exception);
    EXPECT_THROW(LoadBitmapTexture(folder / "missing.bmp", texture), std::exception);
    EXPECT_EQ(texture.Width, 2);
    EXPECT_EQ(texture.Data.size(), 6u);
}

// The message of loading `path`, by this process or, run as root, by a
// child that has become nobody (root may read anything).
std::string OpenMessageAsAnotherUser(const fs::path& path)
{
    const auto message = [&] {
        TGLTexture texture;
        try {
            LoadBitmapTexture(path.string(), texture);
        } catch (const std::exception& error) {
            return std::string(error.what());
        }
        return std::string("loaded");
    };
    if (geteuid() != 0)
        return message();
    int pipe[2];
    if (::pipe(pipe) != 0)
        return "no pipe";
    const pid_t child = fork();
    if (child == 0) {
        close(pipe[0]);
        constexpr uid_t Nobody = 65534;
        const std::string said = setgid(Nobody) == 0 && setuid(Nobody) == 0 ? message() : "cannot become nobody";
        [[maybe_unused]] const ssize_t written = write(pipe[1], said.data(), said.size());
        _exit(0);
    }
    close(pipe[1]);
    std::string said;
    char buffer[512];
    for (ssize_t got; (got = read(pipe[0], buffer, sizeof buffer)) > 0;)
        said.append(buffer, static_cast<size_t>(got));
    close(pipe[0]);
    waitpid(child, nullptr, 0);
    return said;
}

TEST(LoadBitmapTexture, FilesThatCannotBeOpenedNameTheirFullPathAndTheReason)
{
    const fs::path folder = TemporaryFolder();
    fs::create_directory(folder / "images");
    fs::create_directory(folder / "images" / "4.bmp");
    mkfifo((folder / "fifo.bmp").c_str(), 0644);
    const int listening = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, (folder / "socket.bmp").c_str());
    ASSERT_EQ(bind(listening, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

    const fs::path previous = fs::current_path();
    fs::current_path(folder);
    const std::string full = folder.string();
    const struct {
        std::string path;
        std::string message;
    } cases[] = {
        {"images/3.bmp", "Cannot open file \"" + full + "/images/3.bmp\". No such file or directory"},
        {"missing/1.bmp", "Cannot open file \"" + full + "/missing/1.bmp\". No such file or directory"},
        {"images/4.bmp", "Cannot open file \"" + full + "/images/4.bmp\". Is a directory"},
        {"./images/../fifo.bmp", "Cannot open file \"" + full + "/fifo.bmp\". Illegal seek"},
        {"socket.bmp", "Cannot open file \"" + full + "/socket.bmp\". No such device or address"},
        {"/dev/null", "Cannot open file \"/dev/null\". No such device"},
    };
    for (const auto& c : cases) {
        TGLTexture texture;
        try {
            LoadBitmapTexture(c.path, texture);
            ADD_FAILURE() << c.path << " loaded";
        } catch (const std::exception& error) {
            EXPECT_EQ(error.what(), c.message);
        }
    }
    fs::current_path(previous);
    close(listening);

    // A file its reader may not read; as root, the reader is nobody.
    WriteBytes(folder / "secret.bmp", {});
    fs::permissions(folder / "secret.bmp", fs::perms::none);
    fs::permissions(folder, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    EXPECT_EQ(OpenMessageAsAnotherUser(folder / "secret.bmp"),
              "Cannot open file \"" + (folder / "secret.bmp").string() + "\". Permission denied");
}

// The processor's fast loops and the portable ones give the same bytes for
// every 8-bit and 24-bit picture, at every width and alignment; and the
// environment's choice is the one taken (GREETING_READER_EXPECT names what
// the test command expects on its runs: the portable loops, or no AVX-512
// under an emulated processor without it).
TEST(ReaderPaths, FastAndPortableLoopsGiveTheSameBytes)
{
    if (const char* expected = std::getenv("GREETING_READER_EXPECT")) {
        if (std::string(expected) == "portable") {
            EXPECT_EQ(bmp::ProcessorPaths(), "portable");
        } else if (std::string(expected) == "no-avx512") {
            EXPECT_EQ(bmp::ProcessorPaths().find("avx512"), std::string::npos) << bmp::ProcessorPaths();
        }
    }
    bmpfixtures::TNoise noise{2027};
    for (const auto variant : {bmpwriter::Variant::Pal8, bmpwriter::Variant::Rgb24})
        for (int width = 1; width <= 400; width += 1 + width / 8) {
            const int height = 3;
            std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * height * 3);
            // Few colours for the colour table of the 8-bit variant.
            for (std::size_t i = 0; i < rgb.size(); ++i)
                rgb[i] = static_cast<std::uint8_t>(variant == bmpwriter::Variant::Pal8 ? noise.Below(6) * 51 : noise.Byte());
            const auto file = bmpwriter::Encode(width, height, rgb, variant);
            bmp::ForcePortablePathsForTesting(false);
            const bmp::Picture fast = bmp::Decode(file);
            bmp::ForcePortablePathsForTesting(true);
            const bmp::Picture portable = bmp::Decode(file);
            bmp::ForcePortablePathsForTesting(false);
            ASSERT_TRUE(std::equal(fast.Pixels.begin(), fast.Pixels.end(), portable.Pixels.begin(), portable.Pixels.end()))
                << "width " << width;
            ASSERT_TRUE(std::equal(fast.Pixels.begin(), fast.Pixels.end(), rgb.begin(), rgb.end())) << "width " << width;
        }
}
