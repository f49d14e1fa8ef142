// Files in a web page: the ones the page's script was given, held by it as
// bytes (`Module.files`, a Uint8Array by full path: the window layer puts
// each fetched file there). There is no other file system; nothing can be
// written.
#include "system/File.h"
#include "system/PagePath.h"

#include <algorithm>
#include <cerrno>

// The page's side of these (Files.js): a file opened (its handle, -1 where
// there is no file at the path, -2 where it is a folder of given files),
// its size, closed, and read from an offset (the bytes copied).
extern "C" {
int GreetingOpenPageFile(const char* path);
double GreetingPageFileSize(int handle);
void GreetingClosePageFile(int handle);
int GreetingReadPageFile(int handle, double offset, unsigned char* into, int count);
}

namespace sys {

void File::Close(std::intptr_t handle) noexcept { GreetingClosePageFile(static_cast<int>(handle)); }

File OpenForReading(const std::string& path, ErrorCode& error)
{
    const int opened = GreetingOpenPageFile(FullPath(path).c_str());
    if (opened < 0) {
        error = opened == -2 ? EISDIR : ENOENT;
        return {};
    }
    File file;
    file.handle = opened;
    file.size = static_cast<std::uint64_t>(GreetingPageFileSize(opened));
    error = 0;
    return file;
}

File::ReadResult File::ReadAt(std::uint64_t offset, std::span<std::uint8_t> into) const
{
    // In pieces a JavaScript number counts exactly.
    constexpr std::size_t Piece = std::size_t{1} << 30;
    std::size_t done = 0;
    while (done < into.size()) {
        const std::size_t asked = std::min(into.size() - done, Piece);
        const int got = GreetingReadPageFile(static_cast<int>(handle), static_cast<double>(offset + done), into.data() + done,
                                     static_cast<int>(asked));
        done += static_cast<std::size_t>(got);
        if (static_cast<std::size_t>(got) < asked)
            break; // the end of the file
    }
    return {done, 0};
}

ErrorCode WriteWholeFile(const std::string&, std::initializer_list<std::span<const std::uint8_t>>) { return EROFS; }

// The page's files are all under its root, its current folder.
std::string FullPath(const std::string& path) { return PagePath(path); }

} // namespace sys
