// libFuzzer target: any bytes given to the reader either decode to a picture
// of the announced size or fail with one of the reader's own errors, and
// the same whether the pixels come all at once, a piece at a time (the size
// of a piece taken from the input's last byte), or as a file read through
// the system seam (its test double, in memory) in pieces of as many bytes as
// the input's second-last byte says, as large files are read: the path the
// greeting takes.
#include "bmp/BmpReader.h"
#include "system/double/FileDouble.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// A digest of the pixels, eight bytes at a time: the largest pictures are
// hundreds of MB, and two of them with their copies would not fit beside
// each other, nor would a byte-at-a-time digest cost little beside the
// decode.
std::uint64_t Digest(const bmp::ByteBuffer& pixels)
{
    std::uint64_t digest = 14695981039346656037u;
    std::size_t at = 0;
    for (; at + 8 <= pixels.size(); at += 8) {
        std::uint64_t word;
        std::memcpy(&word, pixels.data() + at, 8);
        digest = (digest ^ word) * 1099511628211u;
    }
    for (; at < pixels.size(); ++at)
        digest = (digest ^ pixels[at]) * 1099511628211u;
    return digest;
}

// What a decode came to: the size and a digest of the pixels, or the error.
template <typename TDecode>
std::string Outcome(TDecode decode)
{
    try {
        const bmp::Picture picture = decode();
        if (picture.Pixels.size() != static_cast<std::size_t>(picture.Width) * picture.Height * 3)
            std::abort();
        return std::to_string(picture.Width) + "x" + std::to_string(picture.Height) + ":" + std::to_string(Digest(picture.Pixels));
    } catch (const bmp::Error& error) {
        return std::string(error.what()) + " " + bmp::Describe(error.Why);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::uint8_t> file(data, size);
    const std::size_t chunkBytes = size > 0 ? 1 + data[size - 1] % 64 : 1;
    const std::string whole = Outcome([&] { return bmp::Decode(file, file.size()); });
    if (whole != Outcome([&] { return bmp::Decode(file, chunkBytes); }))
        std::abort();
    // Pieces of 1 to 4096 bytes, or the whole file at once, as small files are read.
    const std::size_t readBytes = size > 1 && data[size - 2] % 4 != 0 ? 1 + (data[size - 2] * 17u) % 4096 : 0;
    sys::testing::PutFile("/fuzz.bmp", {std::vector<std::uint8_t>(data, data + size)});
    bmp::SetFilePieceBytesForTesting(readBytes);
    const std::string read = Outcome([] { return bmp::DecodeFile("/fuzz.bmp"); });
    bmp::SetFilePieceBytesForTesting(0);
    sys::testing::RemoveAllFiles();
    if (read != whole) {
        std::fprintf(stderr, "whole: %s\nread: %s (pieces of %zu)\n", whole.c_str(), read.c_str(), readBytes);
        std::abort();
    }
    return 0;
}
