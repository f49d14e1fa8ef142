/*
 * Reads and writes files through plain POSIX descriptors. OpenForReading checks the descriptor it
 * has just opened and hands it, with the size at that moment, to a File, whose Close gives it
 * back. ReadAt and WriteWholeFile loop over short transfers and interrupted calls, and report
 * failures as errno values.
 */
#include "system/File.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

namespace sys {

void File::Close(std::intptr_t handle) noexcept { close(static_cast<int>(handle)); }

// Linux has no share modes: other writers cannot be denied.
File OpenForReading(const std::string& path, ErrorCode& error)
{
    // Non-blocking, so that a FIFO without a writer cannot hold the open up.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        error = static_cast<ErrorCode>(errno);
        return {};
    }
    struct stat status {};
    // The open descriptor is examined, not the path, so the answer holds for the very file that
    // will be read. fstat comes first because the mode tests need the status it fills in.
    const int refused = fstat(fd, &status) != 0                            ? errno
                        : S_ISDIR(status.st_mode)                           ? EISDIR
                        : S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode) ? ESPIPE
                        : !S_ISREG(status.st_mode)                          ? ENODEV
                                                                            : 0;
    if (refused != 0) {
        // The reason is already held in refused, so whatever close does to errno cannot change it.
        close(fd);
        error = static_cast<ErrorCode>(refused);
        return {};
    }
    File file;
    file.handle = fd;
    file.size = static_cast<std::uint64_t>(status.st_size);
    error = 0;
    return file;
}

File::ReadResult File::ReadAt(std::uint64_t offset, std::span<std::uint8_t> into) const
{
    std::size_t done = 0;
    // pread may give less than asked: if 60 of 100 bytes come, the next round asks for 40 at
    // offset + 60. It leaves the descriptor's own position alone.
    while (done < into.size()) {
        const ssize_t got =
            pread(static_cast<int>(handle), into.data() + done, into.size() - done, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        // Bytes read before the failure are still reported beside the error.
        if (got < 0)
            return {done, static_cast<ErrorCode>(errno)};
        if (got == 0)
            break; // the end of the file, or it shrank while being read
        done += static_cast<std::size_t>(got);
    }
    return {done, 0};
}

ErrorCode WriteWholeFile(const std::string& path, std::initializer_list<std::span<const std::uint8_t>> parts)
{
    // The old contents are gone once this succeeds, so a later write error leaves a partial file.
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        return static_cast<ErrorCode>(errno);
    int error = 0;
    // part is a copy of the span, so cutting off its written front leaves the caller's list as it
    // was. After an error the inner loop no longer runs for the remaining parts.
    for (std::span<const std::uint8_t> part : parts)
        while (!part.empty() && error == 0) {
            const ssize_t written = write(fd, part.data(), part.size());
            if (written < 0 && errno != EINTR)
                error = errno;
            else if (written > 0)
                part = part.subspan(static_cast<std::size_t>(written));
        }
    // Some systems report a failed write only at close, so its result counts too, unless an
    // earlier error is already held.
    if (close(fd) != 0 && error == 0)
        error = errno;
    return static_cast<ErrorCode>(error);
}

std::string FullPath(const std::string& path)
{
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    // Normalizing works on the text alone: /a/b/../c becomes /a/c without a look at links or
    // whether the file exists.
    return error ? path : absolute.lexically_normal().string();
}

} // namespace sys
