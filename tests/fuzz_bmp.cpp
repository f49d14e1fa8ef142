// libFuzzer target: any bytes given to the reader either decode to a picture
// of the announced size or fail with one of the reader's own errors, and
// the same whether the pixels come all at once or a piece at a time (the
// size of a piece taken from the input's last byte).
#include "bmp/BmpReader.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

// What a decode came to: the size and a digest of the pixels, or the error.
// A digest, not the pixels: the largest pictures are hundreds of MB, and
// two of them with their copies would not fit beside each other.
std::string Outcome(std::span<const std::uint8_t> file, std::size_t chunkBytes)
{
    try {
        const bmp::Picture picture = bmp::Decode(file, chunkBytes);
        if (picture.Pixels.size() != static_cast<std::size_t>(picture.Width) * picture.Height * 3)
            std::abort();
        std::uint64_t digest = 14695981039346656037u; // FNV-1a
        for (const std::uint8_t byte : picture.Pixels)
            digest = (digest ^ byte) * 1099511628211u;
        return std::to_string(picture.Width) + "x" + std::to_string(picture.Height) + ":" + std::to_string(digest);
    } catch (const bmp::Error& error) {
        return std::string(error.what()) + " " + bmp::Describe(error.Why);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::uint8_t> file(data, size);
    const std::size_t chunkBytes = size > 0 ? 1 + data[size - 1] % 64 : 1;
    if (Outcome(file, file.size()) != Outcome(file, chunkBytes))
        std::abort();
    return 0;
}
