// The least any decode of a BMP must do, as a whole process: read the file
// and write the picture's RGB bytes (width x height x 3, the greeting's
// texture) into fresh memory in huge pages, as the reader's own memory is.
// The bytes written are the file's own pixel bytes: no decoding, only the
// reading (once) and the writing.
//   read-floor FILE.bmp
#include "system/File.h"
#include "system/Memory.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

int main(int argc, char* argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: read-floor FILE.bmp\n");
        return 2;
    }
    sys::ErrorCode error = 0;
    const sys::File file = sys::OpenForReading(argv[1], error);
    if (error)
        return 1;
    // The header, then the pixels in pieces of 256 KiB, as the reader reads
    // a large file: each piece's bytes go into the picture as they come.
    std::uint8_t header[26];
    if (file.Size() < sizeof header || file.ReadAt(0, header).bytes != sizeof header)
        return 1;
    std::int32_t width = 0, height = 0;
    std::uint32_t pixels = 0;
    std::memcpy(&pixels, &header[10], 4);
    std::memcpy(&width, &header[18], 4);
    std::memcpy(&height, &header[22], 4);
    const std::size_t size = static_cast<std::size_t>(width) * static_cast<std::size_t>(height < 0 ? -height : height) * 3;
    auto* rgb = static_cast<std::uint8_t*>(sys::AllocateLarge(size));
    if (!rgb)
        return 1;
    // The file read once, in pieces of 256 KiB as the reader reads a large
    // one; each piece's share of the picture written from it (copied as many
    // times as the picture has bytes for each of the file's: 1 for 24-bit,
    // 3 for 8-bit, more for RLE).
    const std::uint64_t fileBytes = file.Size() > pixels ? file.Size() - pixels : 1;
    std::vector<std::uint8_t> piece(256 << 10);
    std::size_t done = 0;
    std::uint64_t read = 0;
    for (std::uint64_t offset = pixels; offset < file.Size();) {
        const std::size_t got = file.ReadAt(offset, piece).bytes;
        if (got == 0)
            break;
        offset += got;
        read += got;
        const std::size_t share = static_cast<std::size_t>(static_cast<double>(size) * read / fileBytes);
        for (; done < share; done += std::min(got, share - done))
            std::memcpy(rgb + done, piece.data(), std::min(got, share - done));
    }
    // What was written is used, so that no compiler leaves it out.
    const int used = rgb[size / 2] == 0x5a && size == 1 ? 3 : 0;
    sys::FreeLarge(rgb, size);
    return used;
}
