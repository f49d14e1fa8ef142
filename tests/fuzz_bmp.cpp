// libFuzzer target: any bytes given to the reader either decode to a picture
// of the announced size or fail with one of the reader's own errors, and
// the same whether the pixels come all at once or a piece at a time (the
// size of a piece taken from the input's last byte).
#include "bmp/BmpReader.h"

#include <cstdlib>
#include <string>

namespace {

std::string Outcome(std::span<const std::uint8_t> file, std::size_t chunkBytes)
{
    try {
        const bmp::Picture picture = bmp::Decode(file, chunkBytes);
        if (picture.Pixels.size() != static_cast<std::size_t>(picture.Width) * picture.Height * 3)
            std::abort();
        return std::to_string(picture.Width) + "x" + std::to_string(picture.Height) + ":" +
               std::string(picture.Pixels.begin(), picture.Pixels.end());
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
