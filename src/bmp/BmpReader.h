#pragma once
// A reader of Windows BMP files: decodes a file, or its bytes in memory,
// into packed RGB rows, top row first. Knows nothing of windows or GL.
#include "ByteBuffer.h"

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace bmp {

struct Picture {
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    ByteBuffer Rgb; // Width * Height * 3 bytes
};

// Failures, each with the message a user is shown.
struct Error : std::runtime_error {
    using std::runtime_error::runtime_error;
};
struct EInvalidGraphic : Error {
    EInvalidGraphic() : Error("Bitmap image is not valid") {}
};
struct EReadError : Error {
    EReadError() : Error("Stream read error") {}
};
struct EOutOfMemory : Error {
    EOutOfMemory();
};
// The file cannot be opened: its full path, and the system's words for why.
struct EFOpenError : Error {
    EFOpenError(std::string path, std::string systemWords);
    std::string Path;
    std::string SystemWords;
};

// Files larger than this many bytes are read a piece at a time while they
// are decoded.
constexpr std::uint64_t StreamingThresholdBytes = std::uint64_t{4} << 20;

// The largest picture the reader builds: 16,384 x 16,384 pixels.
constexpr std::uint64_t MaxPixels = std::uint64_t{1} << 28;

// An empty file is a 0 x 0 picture; anything else must be a BMP file.
Picture Decode(std::span<const std::uint8_t> file);

// A whole file's bytes.
struct FileBytes {
    ByteBuffer Bytes;
    operator std::span<const std::uint8_t>() const { return {Bytes.data(), Bytes.size()}; }
};

// Reads a whole regular file, without blocking on FIFOs or devices.
FileBytes ReadWholeFile(const std::string& path);

// Reads and decodes a file: the same picture as Decode(ReadWholeFile(path)),
// with large uncompressed pictures decoded while they are read.
Picture DecodeFile(const std::string& path);

} // namespace bmp
