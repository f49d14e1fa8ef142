#include "system/File.h"
#include "system/Utf16.h"

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

namespace sys {

namespace {
HANDLE HandleOf(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }
} // namespace

void File::Close(std::intptr_t handle) noexcept { CloseHandle(HandleOf(handle)); }

// Shared for reading only: nobody writes to the file while it is read.
File OpenForReading(const std::string& path, ErrorCode& error)
{
    // A folder already fails here, as CreateFileW opens one only with FILE_FLAG_BACKUP_SEMANTICS.
    const HANDLE opened = CreateFileW(ToUtf16(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (opened == INVALID_HANDLE_VALUE) {
        error = GetLastError();
        return {};
    }
    LARGE_INTEGER length{};
    // The type is tested first, so the size is asked only of a disk file. GetLastError is read at
    // once, before CloseHandle below can change it.
    const ErrorCode refused = GetFileType(opened) != FILE_TYPE_DISK ? ERROR_INVALID_FUNCTION // a pipe, a device
                              : !GetFileSizeEx(opened, &length)    ? GetLastError()
                                                                   : ERROR_SUCCESS;
    if (refused != ERROR_SUCCESS) {
        CloseHandle(opened);
        error = refused;
        return {};
    }
    File file;
    file.handle = reinterpret_cast<std::intptr_t>(opened);
    file.size = static_cast<std::uint64_t>(length.QuadPart);
    error = 0;
    return file;
}

// The file's position is set and a plain read made: a read at an offset
// given in an OVERLAPPED costs three times as much under Wine.
File::ReadResult File::ReadAt(std::uint64_t offset, std::span<std::uint8_t> into) const
{
    LARGE_INTEGER position{};
    position.QuadPart = static_cast<LONGLONG>(offset);
    // The position belongs to the handle, so two threads must not read through the same File at
    // once: one would move the other's place.
    if (!SetFilePointerEx(HandleOf(handle), position, nullptr, FILE_BEGIN))
        return {0, GetLastError()};
    std::size_t done = 0;
    while (done < into.size()) {
        // At most 1 GiB a round, which fits a DWORD: 2.5 GiB takes rounds of 1, 1 and 0.5 GiB.
        const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(into.size() - done, 1u << 30));
        DWORD got = 0;
        if (!ReadFile(HandleOf(handle), into.data() + done, wanted, &got, nullptr))
            return {done, GetLastError()};
        if (got == 0)
            break; // the end of the file, or it shrank while being read
        done += got;
    }
    return {done, 0};
}

ErrorCode WriteWholeFile(const std::string& path, std::initializer_list<std::span<const std::uint8_t>> parts)
{
    // Written beside the file under another name and moved over it at the
    // end: a failure half-way (a full disk) leaves the file as it was.
    const std::wstring target = ToUtf16(path);
    const std::wstring part = target + L".part-" + std::to_wstring(GetCurrentProcessId());
    const HANDLE file = CreateFileW(part.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL | FILE_ATTRIBUTE_HIDDEN, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return GetLastError();
    ErrorCode error = 0;
    for (std::span<const std::uint8_t> piece : parts)
        while (!piece.empty() && error == 0) {
            DWORD written = 0;
            const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(piece.size(), 1u << 30));
            if (!WriteFile(file, piece.data(), wanted, &written, nullptr))
                error = GetLastError();
            piece = piece.subspan(written);
        }
    if (!CloseHandle(file) && error == 0)
        error = GetLastError();
    if (error == 0) {
        SetFileAttributesW(part.c_str(), FILE_ATTRIBUTE_NORMAL);
        if (!MoveFileExW(part.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING))
            error = GetLastError();
    }
    if (error != 0)
        DeleteFileW(part.c_str());
    return error;
}

std::string FullPath(const std::string& path)
{
    const std::wstring wide = ToUtf16(path);
    // Without a buffer the call returns the size needed including the final null; with one that is
    // large enough, the length without it. For C:\a that is 5, then 4.
    const DWORD length = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (length == 0)
        return path;
    std::vector<wchar_t> full(length);
    const DWORD written = GetFullPathNameW(wide.c_str(), length, full.data(), nullptr);
    // A result of length or more means the path no longer fitted, as when the current folder
    // changed between the calls; the path is then returned as given.
    return written == 0 || written >= length ? path : FromUtf16({full.data(), written});
}

} // namespace sys
