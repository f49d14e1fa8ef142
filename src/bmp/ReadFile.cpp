#include "BmpReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>

namespace bmp {

namespace {

// Files are read whole; nothing this reader accepts comes near this size.
constexpr std::uint64_t MaxFileBytes = std::uint64_t{1} << 31;

std::string FullPath(const std::string& path)
{
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    return error ? path : absolute.lexically_normal().string();
}

[[noreturn]] void CannotOpen(const std::string& path, int error)
{
    throw EFOpenError("Cannot open file \"" + FullPath(path) + "\". " + std::strerror(error));
}

struct FileDescriptor {
    int fd;
    ~FileDescriptor() { close(fd); }
};

} // namespace

FileBytes ReadWholeFile(const std::string& path)
{
    // Non-blocking, so that a FIFO without a writer cannot hold the open up.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        CannotOpen(path, errno);
    const FileDescriptor file{fd};

    struct stat status {};
    if (fstat(fd, &status) != 0)
        CannotOpen(path, errno);
    if (S_ISDIR(status.st_mode))
        CannotOpen(path, EISDIR);
    if (S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode))
        CannotOpen(path, ESPIPE);
    if (!S_ISREG(status.st_mode))
        CannotOpen(path, ENODEV);

    const auto size = static_cast<std::uint64_t>(status.st_size);
    PixelBuffer bytes(static_cast<std::size_t>(std::min(size, MaxFileBytes)));
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t got = read(fd, bytes.data() + done, bytes.size() - done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            throw EReadError();
        if (got == 0)
            break; // the file shrank while being read
        done += static_cast<std::size_t>(got);
    }
    bytes.resize(done);
    return {std::move(bytes)};
}

} // namespace bmp
