// Files in a web page: the ones the page's script was given, held by it as
// bytes (`Module.files`, a Uint8Array by full path: the window layer puts
// each fetched file there). There is no other file system; nothing can be
// written.
#include "system/File.h"

#include <emscripten.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

namespace {

// An open file is the bytes it had when it was opened, as a descriptor
// keeps a file that is replaced; -1 where there is no file at `path`, -2
// where `path` is a folder of given files.
EM_JS(int, OpenPageFile, (const char* pathText), {
    const files = Module['files'] || {};
    const path = UTF8ToString(pathText);
    if (!Object.prototype.hasOwnProperty.call(files, path)) {
        const folder = path.endsWith('/') ? path : path + '/';
        return Object.keys(files).some(name => name.startsWith(folder)) ? -2 : -1;
    }
    const open = Module['openFiles'] || (Module['openFiles'] = []);
    let handle = open.indexOf(null);
    if (handle < 0)
        handle = open.push(null) - 1;
    open[handle] = files[path];
    return handle;
});

EM_JS(double, PageFileSize, (int handle), { return Module['openFiles'][handle].length; });

EM_JS(void, ClosePageFile, (int handle), { Module['openFiles'][handle] = null; });

// Copies up to `count` bytes from `offset` to `into`; the bytes copied.
EM_JS(int, ReadPageFile, (int handle, double offset, unsigned char* into, int count), {
    const bytes = Module['openFiles'][handle];
    const piece = bytes.subarray(Math.min(offset, bytes.length), Math.min(offset + count, bytes.length));
    HEAPU8.set(piece, into);
    return piece.length;
});

} // namespace

namespace sys {

void File::Close(std::intptr_t handle) noexcept { ClosePageFile(static_cast<int>(handle)); }

File OpenForReading(const std::string& path, ErrorCode& error)
{
    const int opened = OpenPageFile(FullPath(path).c_str());
    if (opened < 0) {
        error = opened == -2 ? EISDIR : ENOENT;
        return {};
    }
    File file;
    file.handle = opened;
    file.size = static_cast<std::uint64_t>(PageFileSize(opened));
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
        const int got = ReadPageFile(static_cast<int>(handle), static_cast<double>(offset + done), into.data() + done,
                                     static_cast<int>(asked));
        done += static_cast<std::size_t>(got);
        if (static_cast<std::size_t>(got) < asked)
            break; // the end of the file
    }
    return {done, 0};
}

ErrorCode WriteWholeFile(const std::string&, std::initializer_list<std::span<const std::uint8_t>>) { return EROFS; }

// The page's files are all under its root, its current folder.
std::string FullPath(const std::string& path)
{
    const std::filesystem::path full = std::filesystem::path("/") / path;
    return full.lexically_normal().string();
}

} // namespace sys
