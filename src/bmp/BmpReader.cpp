// The reader's one driver: the headers from the head of the input, then the
// pixels handed to their decoder as the input gives them, all at once from
// memory or a piece at a time from a file.
#include "BmpReader.h"

#include "ByteCursor.h"
#include "Headers.h"
#include "Pixels.h"
#include "RegularFile.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace bmp {

const char* Describe(Reason reason)
{
    switch (reason) {
    case Reason::Signature: return "it does not start with BM";
    case Reason::FileHeaderCut: return "it ends inside the file header";
    case Reason::HeaderCut: return "it ends inside the bitmap header";
    case Reason::HeaderSize: return "a bitmap header of no known size";
    case Reason::Planes: return "a plane count other than 1";
    case Reason::Depth: return "a number of bits per pixel that is not read";
    case Reason::Compression: return "a compression that is not read, or not for this depth or row order";
    case Reason::Masks: return "bit-field masks whose bits are not one run";
    case Reason::MasksCut: return "it ends inside the bit-field masks";
    case Reason::ColourTableCut: return "it ends inside the colour table";
    case Reason::Size: return "a width or height that is not positive";
    case Reason::TooLarge: return "more pixels than a picture may have";
    case Reason::OutOfMemory: return "the memory for the picture could not be had";
    case Reason::CannotOpen: return "the file could not be opened";
    case Reason::CannotRead: return "the file could not be read";
    }
    return "";
}

std::string Explain(const Error& error)
{
    std::string words = Describe(error.Why);
    if (!error.Refused.empty())
        words += " (" + error.Refused + ")";
    return words;
}

EOutOfMemory::EOutOfMemory(Reason why, std::string refused)
    : Error(why, "System Error.  Code: " + std::to_string(sys::OutOfMemory()) + ".\n" + sys::ErrorText(sys::OutOfMemory()),
            std::move(refused))
{
}

EFOpenError::EFOpenError(std::string path, std::string systemWords)
    : Error(Reason::CannotOpen, "Cannot open file \"" + path + "\". " + systemWords), Path(std::move(path)),
      SystemWords(std::move(systemWords))
{
}

namespace {

// Where the input comes from.
class Source {
public:
    virtual ~Source() = default;
    virtual std::uint64_t Size() const = 0;
    // The input from `offset` on: at least `least` bytes where it has them,
    // more where that is as cheap. Valid until the next call.
    virtual std::span<const std::uint8_t> From(std::uint64_t offset, std::size_t least) = 0;
};

// Bytes in memory, handed out `chunkBytes` at a time (or as many as asked).
class MemorySource : public Source {
public:
    MemorySource(std::span<const std::uint8_t> bytes, std::size_t chunkBytes) : bytes(bytes), chunkBytes(chunkBytes) {}

    std::uint64_t Size() const override { return bytes.size(); }
    std::span<const std::uint8_t> From(std::uint64_t offset, std::size_t least) override
    {
        const std::size_t start = static_cast<std::size_t>(std::min<std::uint64_t>(offset, bytes.size()));
        return bytes.subspan(start, std::min(std::max(least, chunkBytes), bytes.size() - start));
    }

private:
    std::span<const std::uint8_t> bytes;
    std::size_t chunkBytes;
};

// A file read into one buffer, reused: whole where it is small, 256 KiB at
// a time where it is large, which keeps the buffer in the processor's cache
// while the pixels are decoded from it, and stops the reading where the
// picture ends, whatever follows it in the file. Bytes asked for again
// (a row or token a piece cut off) are moved to the front, not read again,
// and the read after them fills the rest of the buffer: it grows only for a
// row or token longer than half a piece (each new buffer's first touch
// costs a page fault for every 4 KiB).
std::size_t filePieceBytesForTesting = 0;

class FileSource : public Source {
public:
    explicit FileSource(RegularFile& file)
        : file(file), pieceBytes(filePieceBytesForTesting > 0                 ? filePieceBytesForTesting
                                 : file.Size() > StreamingThresholdBytes ? 256u << 10
                                                                         : file.Size())
    {
    }

    std::uint64_t Size() const override { return file.Size(); }
    std::span<const std::uint8_t> From(std::uint64_t offset, std::size_t least) override
    {
        std::size_t kept = 0;
        if (offset >= start && offset <= start + held) {
            kept = static_cast<std::size_t>(start + held - offset);
            if (kept >= least || start + held >= file.Size())
                return {buffer.data() + (offset - start), kept};
            if (kept > 0)
                std::memmove(buffer.data(), buffer.data() + (offset - start), kept);
        }
        // What is asked for, and at least a piece, or half a piece more
        // than what is kept.
        const std::size_t wanted = std::max({least, pieceBytes, kept + pieceBytes / 2});
        if (buffer.size() < wanted) {
            // Only the kept bytes are needed again (the vector's own growth
            // would copy all of the old bytes, one at a time).
            ByteBuffer larger(wanted);
            if (kept > 0)
                std::memcpy(larger.data(), buffer.data(), kept);
            buffer.swap(larger);
        }
        start = offset;
        held = kept + file.ReadAt(offset + kept, {buffer.data() + kept, wanted - kept});
        return {buffer.data(), held};
    }

private:
    RegularFile& file;
    const std::size_t pieceBytes;
    ByteBuffer buffer;
    std::uint64_t start = 0; // what the buffer holds: `held` bytes of the file from `start` on
    std::size_t held = 0;
};

Picture DecodeFrom(Source& source)
{
    const std::uint64_t size = source.Size();
    if (size == 0)
        return {};
    try {
        const Prepared prepared =
            ReadHeaders(source.From(0, static_cast<std::size_t>(std::min<std::uint64_t>(HeaderBytes, size))), size);
        Picture picture;
        const std::unique_ptr<PixelDecoder> decoder = MakePixelDecoder(prepared, picture);
        std::uint64_t offset = prepared.pixelStart;
        std::size_t least = 1;
        for (;;) {
            const std::span<const std::uint8_t> bytes = source.From(offset, least);
            // Fewer than asked for: the input has ended (a file may shrink
            // while it is read).
            const bool last = bytes.size() < least || offset + bytes.size() >= size;
            Progress progress = Progress::MoreNeeded;
            const std::size_t used = decoder->Decode(bytes, last, progress);
            if (progress != Progress::MoreNeeded)
                return picture;
            // What is left is not enough to go on with: it and more.
            offset += used;
            least = bytes.size() - used + 1;
        }
    } catch (const CursorOverrun&) {
        throw EInvalidGraphic(Reason::HeaderCut);
    } catch (const std::bad_alloc&) {
        throw EOutOfMemory(Reason::OutOfMemory);
    }
}

} // namespace

void SetFilePieceBytesForTesting(std::size_t bytes) { filePieceBytesForTesting = bytes; }

Picture Decode(std::span<const std::uint8_t> file)
{
    return Decode(file, file.size());
}

Picture Decode(std::span<const std::uint8_t> file, std::size_t chunkBytes)
{
    MemorySource source(file, std::max<std::size_t>(chunkBytes, 1));
    return DecodeFrom(source);
}

Picture DecodeFile(const std::string& path)
{
    try {
        RegularFile file(path);
        FileSource source(file);
        return DecodeFrom(source);
    } catch (const std::bad_alloc&) {
        throw EOutOfMemory(Reason::OutOfMemory);
    }
}

} // namespace bmp
