#include "RegularFile.h"

#include <algorithm>

namespace bmp {

namespace {
// Files are read whole at most this far; nothing this reader accepts comes
// near this size.
constexpr std::uint64_t MaxFileBytes = std::uint64_t{1} << 31;
} // namespace

RegularFile::RegularFile(const std::string& path)
{
    sys::ErrorCode error = 0;
    file = sys::OpenForReading(path, error);
    if (error != 0)
        throw EFOpenError(sys::FullPath(path), sys::ErrorText(error));
}

std::size_t RegularFile::ReadAt(std::uint64_t offset, std::span<std::uint8_t> into)
{
    const sys::File::ReadResult read = file.ReadAt(offset, into);
    if (read.error != 0)
        throw EReadError(Reason::CannotRead);
    return read.bytes;
}

FileBytes ReadAll(RegularFile& file)
{
    ByteBuffer bytes(static_cast<std::size_t>(std::min(file.Size(), MaxFileBytes)));
    bytes.resize(file.ReadAt(0, {bytes.data(), bytes.size()}));
    return {std::move(bytes)};
}

FileBytes ReadWholeFile(const std::string& path)
{
    RegularFile file(path);
    return ReadAll(file);
}

} // namespace bmp
