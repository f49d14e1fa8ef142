#pragma once
// A reader of Windows BMP files: decodes a file, or its bytes in memory,
// into packed RGB rows, top row first. Knows nothing of windows or GL.
#include "ByteBuffer.h"

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>

namespace bmp {

struct Picture {
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    ByteBuffer Pixels; // Width * Height RGB triples, top row first
};

// Why a file was refused, beside the message a user is shown.
enum class Reason {
    Signature,         // not "BM"
    FileHeaderCut,     // shorter than the 14-byte file header
    HeaderCut,         // ends inside its bitmap header
    HeaderSize,        // a bitmap header of no known size
    Planes,            // a plane count other than 1
    Depth,             // bits per pixel the reader does not read
    Compression,       // unknown, or not one for this depth or row order
    Masks,             // bit-field masks whose bits are not one run
    MasksCut,          // ends inside its bit-field masks
    ColourTableCut,    // ends inside its colour table
    Size,              // a width or height that is not positive
    TooLarge,          // more pixels than the reader builds
    OutOfMemory,       // the memory for the picture could not be had
    CannotOpen,        // the file could not be opened
    CannotRead,        // the system failed to read it
};

// The reason in a few words.
const char* Describe(Reason reason);

// Failures, each with the message a user is shown, the reason behind it,
// and the value refused where there is one ("3" planes, "0x00F0F000").
struct Error : std::runtime_error {
    Error(Reason why, const std::string& message, std::string refused = {})
        : std::runtime_error(message), Why(why), Refused(std::move(refused))
    {
    }
    Reason Why;
    std::string Refused;
};
// The reason with the value refused, as greeting-check --verbose prints it:
// "a plane count other than 1 (3)".
std::string Explain(const Error& error);

struct EInvalidGraphic : Error {
    explicit EInvalidGraphic(Reason why, std::string refused = {}) : Error(why, "Bitmap image is not valid", std::move(refused)) {}
};
struct EReadError : Error {
    explicit EReadError(Reason why) : Error(why, "Stream read error") {}
};
struct EOutOfMemory : Error {
    explicit EOutOfMemory(Reason why, std::string refused = {});
};
// The file cannot be opened: its full path, and the system's words for why.
struct EFOpenError : Error {
    EFOpenError(std::string path, std::string systemWords);
    std::string Path;
    std::string SystemWords;
};

// Files larger than this many bytes are read a piece at a time while they
// are decoded; smaller ones are read whole first.
constexpr std::uint64_t StreamingThresholdBytes = std::uint64_t{4} << 20;

// The largest picture the reader builds, in pixels: 2^28, the area of
// 16,384 x 16,384, in any shape.
constexpr std::uint64_t MaxPixels = std::uint64_t{1} << 28;

// An empty file is a 0 x 0 picture; anything else must be a BMP file.
Picture Decode(std::span<const std::uint8_t> file);
// The same, with the pixels handed to the decoder `chunkBytes` at a time,
// as a file's pieces are: the picture is the same whatever the size.
Picture Decode(std::span<const std::uint8_t> file, std::size_t chunkBytes);

// A whole file's bytes.
struct FileBytes {
    ByteBuffer Bytes;
    operator std::span<const std::uint8_t>() const { return {Bytes.data(), Bytes.size()}; }
};

// Reads a whole regular file, without blocking on FIFOs or devices.
FileBytes ReadWholeFile(const std::string& path);

// Reads and decodes a file: the same picture as Decode(ReadWholeFile(path)),
// large files decoded while they are read.
Picture DecodeFile(const std::string& path);
// Test seam: DecodeFile reads every file in pieces of this many bytes, as it
// reads large ones (0: as it chooses).
void SetFilePieceBytesForTesting(std::size_t bytes);

// The processor's fast loops the reader takes, "ssse3 avx512vbmi" as far as
// it has them, or "portable": none (a processor without them, or
// GREETING_READER_PORTABLE=1 in the environment).
std::string ProcessorPaths();
// Test seam: the portable loops alone while set; the environment's choice
// stays when it is cleared.
void ForcePortablePathsForTesting(bool portable);

} // namespace bmp
