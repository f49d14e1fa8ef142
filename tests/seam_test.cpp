// What no real file here can be made to do, through the seam's test double
// (src/system/double/): a picture cut shorter by another program while the
// greeting reads it, and a read that fails on the disk. The greeting's own
// loader reads them, as at its start and as greeting-check does.
#include "bmp_fixtures.h"
#include "bmp_writer.h"
#include "platform/ErrorTexts.h"
#include "system/double/FileDouble.h"
#include "uTexture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <optional>
#include <string>

namespace {

using sys::testing::TFileDouble;

// Large enough to be read in pieces (past the reader's 4 MiB threshold).
std::vector<std::uint8_t> LargePicture(bmpwriter::Variant variant)
{
    constexpr int width = 1500, height = 1800;
    bmpfixtures::TNoise noise{7};
    // Noise in few levels: RLE8 keeps it in absolute runs, as large as the pixels.
    return bmpwriter::Encode(width, height, bmpfixtures::NoisePicture(width, height, noise), variant);
}

struct TLoad {
    std::optional<std::string> boxText; // none: it loaded
    TGLTexture texture;
};

// Loads `file` as the greeting does; fails the test (and ends it) when the
// load has not ended within 30 s: it would spin for ever.
TLoad Load(const TFileDouble& file)
{
    sys::testing::RemoveAllFiles();
    sys::testing::PutFile("images/1.bmp", file);
    auto load = std::async(std::launch::async, [] {
        TLoad result;
        try {
            LoadBitmapTexture("images/1.bmp", result.texture);
        } catch (const std::exception& failure) {
            result.boxText = ErrorBoxText(failure.what());
        }
        return result;
    });
    if (load.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
        ADD_FAILURE() << "the load has not ended after 30 s, " << sys::testing::ReadsOf("images/1.bmp") << " reads";
        std::_Exit(1); // a thread that spins cannot be joined
    }
    return load.get();
}

struct Kind {
    const char* name;
    bmpwriter::Variant variant;
};
const Kind Kinds[] = {{"24-bit", bmpwriter::Variant::Rgb24}, {"RLE8", bmpwriter::Variant::Rle8}};

// A read the disk fails, early or late in the file: the box says "Stream
// read error.", never a picture partly black.
TEST(Seam, AReadThatFailsIsAStreamReadError)
{
    for (const Kind& kind : Kinds) {
        const auto bytes = LargePicture(kind.variant);
        ASSERT_GT(bytes.size(), std::size_t{4} << 20) << kind.name;
        for (const std::uint64_t from : {std::uint64_t{0}, std::uint64_t{100}, std::uint64_t{bytes.size() * 3 / 4}}) {
            SCOPED_TRACE(std::string(kind.name) + ", failing from byte " + std::to_string(from));
            const TLoad load = Load({.Bytes = bytes, .FailReadsFrom = from});
            ASSERT_TRUE(load.boxText);
            EXPECT_EQ(*load.boxText, "Stream read error.");
        }
    }
    // A small file is read in one read from its start: a bad byte inside it
    // fails that read too, not only reads that begin past it.
    const auto small = bmpwriter::Encode(4, 4, std::vector<std::uint8_t>(48, 200), bmpwriter::Variant::Rgb24);
    const TLoad load = Load({.Bytes = small, .FailReadsFrom = 60});
    EXPECT_EQ(sys::testing::ReadsOf("images/1.bmp"), 1);
    ASSERT_TRUE(load.boxText) << "a read over the bad byte succeeded";
    EXPECT_EQ(*load.boxText, "Stream read error.");
}

// A file cut shorter while it is read ends the reading: the picture is what
// the bytes read before the cut give, as a file of that length gives it
// (the same pixels, or the same box).
TEST(Seam, AFileCutShorterWhileItIsReadIsReadAsFarAsItWentBeforeTheCut)
{
    for (const Kind& kind : Kinds) {
        const auto bytes = LargePicture(kind.variant);
        for (const std::size_t cutTo : {bytes.size() / 2, std::size_t{3000}}) {
            SCOPED_TRACE(std::string(kind.name) + ", cut to " + std::to_string(cutTo) + " bytes after the first read");
            const TLoad shrunk = Load({.Bytes = bytes, .ShrinkAfterReads = 1, .ShrinkTo = cutTo});
            EXPECT_GE(sys::testing::ReadsOf("images/1.bmp"), 2) << "read again after the cut";
            const std::uint64_t reached = sys::testing::ReachedOf("images/1.bmp");
            ASSERT_LT(reached, bytes.size());
            // The first read, a whole piece, came before the cut.
            if (cutTo < (std::size_t{256} << 10)) {
                EXPECT_GT(reached, cutTo) << "cut before the first read";
            }
            const std::vector<std::uint8_t> asFarAsRead(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(reached));
            const TLoad shorter = Load({.Bytes = asFarAsRead});
            EXPECT_EQ(shrunk.boxText, shorter.boxText);
            EXPECT_EQ(shrunk.texture.Width, shorter.texture.Width);
            EXPECT_EQ(shrunk.texture.Height, shorter.texture.Height);
            EXPECT_TRUE(shrunk.texture.Data == shorter.texture.Data);
        }
    }
}

} // namespace
