/*
 * Opens a path, accepts it only if it names a regular file, and reads it whole into memory.
 * ReadWholeFile builds a RegularFile, whose constructor leaves an open descriptor and the size
 * that fstat gave; ReadAll sizes its buffer from that and has ReadAt fill it. A failed open or a
 * wrong kind of file ends in CannotOpen, a failed read in EReadError. The destructor closes the
 * descriptor.
 */
#include "RegularFile.h"
#include "SystemText.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace bmp {

namespace {

// Files are read whole at most this far; nothing this reader accepts comes
// near this size.
constexpr std::uint64_t MaxFileBytes = std::uint64_t{1} << 31;

std::string FullPath(const std::string& path)
{
    // Falls back on the path as given when it cannot be made absolute, so building the message
    // does not fail over it. The normalising works on the text alone: "a/../b" loses "a/.."
    // without a look at the disk.
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    return error ? path : absolute.lexically_normal().string();
}

[[noreturn]] void CannotOpen(const std::string& path, int error)
{
    throw EFOpenError("Cannot open file \"" + FullPath(path) + "\". " + SystemErrorText(error));
}

} // namespace

RegularFile::RegularFile(const std::string& path)
{
    // Non-blocking, so that a FIFO without a writer cannot hold the open up.
    fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        CannotOpen(path, errno);
    struct stat status {};
    const int error = fstat(fd, &status) != 0         ? errno
                      : S_ISDIR(status.st_mode)        ? EISDIR
                      : S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode) ? ESPIPE
                      : !S_ISREG(status.st_mode)       ? ENODEV
                                                       : 0;
    // The destructor does not run for an object whose constructor throws, so the descriptor is
    // closed here. The code was saved beforehand, as close may change errno.
    if (error != 0) {
        close(fd);
        CannotOpen(path, error);
    }
    size = static_cast<std::uint64_t>(status.st_size);
}

RegularFile::~RegularFile()
{
    close(fd);
}

std::size_t RegularFile::ReadAt(std::uint64_t offset, std::span<std::uint8_t> into)
{
    std::size_t done = 0;
    while (done < into.size()) {
        // pread may return fewer bytes than asked for, so each round goes on at offset + done:
        // after 100 of 300 bytes it asks for the remaining 200.
        const ssize_t got = pread(fd, into.data() + done, into.size() - done, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            throw EReadError();
        if (got == 0)
            break; // the end of the file, or it shrank while being read
        done += static_cast<std::size_t>(got);
    }
    return done;
}

FileBytes ReadAll(RegularFile& file)
{
    ByteBuffer bytes(static_cast<std::size_t>(std::min(file.Size(), MaxFileBytes)));
    // Cuts the buffer to what arrived, in case the file shrank after it was opened.
    bytes.resize(file.ReadAt(0, {bytes.data(), bytes.size()}));
    return {std::move(bytes)};
}

FileBytes ReadWholeFile(const std::string& path)
{
    RegularFile file(path);
    return ReadAll(file);
}

} // namespace bmp
