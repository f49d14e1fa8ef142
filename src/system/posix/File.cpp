#include "system/File.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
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
    // Written beside the file under another name and renamed over it at the
    // end: a failure half-way (a full disk) leaves the file as it was.
    const std::filesystem::path target(path);
    std::string part = (target.parent_path() / ("." + target.filename().string() + ".part-XXXXXX")).string();
    const int fd = mkostemp(part.data(), O_CLOEXEC);
    if (fd < 0)
        return static_cast<ErrorCode>(errno);
    // What a file made in the usual way gets, not mkostemp's 0600.
    const mode_t mask = umask(0);
    umask(mask);
    int error = fchmod(fd, 0666 & ~mask) == 0 ? 0 : errno;
    for (std::span<const std::uint8_t> piece : parts)
        while (!piece.empty() && error == 0) {
            const ssize_t written = write(fd, piece.data(), piece.size());
            if (written < 0 && errno != EINTR)
                error = errno;
            else if (written > 0)
                piece = piece.subspan(static_cast<std::size_t>(written));
        }
    if (close(fd) != 0 && error == 0)
        error = errno;
    if (error == 0 && std::rename(part.c_str(), path.c_str()) != 0)
        error = errno;
    if (error != 0)
        unlink(part.c_str());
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
