#pragma once
// Files as the system gives them: a regular file opened for reading, read
// at an offset, and a path made full. Nothing here builds a user's message:
// every failure is the system's own error code.
#include "SystemText.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>

namespace sys {

class File {
public:
    File() = default;
    File(File&& other) noexcept;
    File& operator=(File&& other) noexcept;
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    ~File();

    bool IsOpen() const { return handle != NoHandle; }
    std::uint64_t Size() const { return size; }

    struct ReadResult {
        std::size_t bytes = 0; // fewer than asked for where the file ends first
        ErrorCode error = 0;
    };
    // Fills `into` from `offset` on.
    ReadResult ReadAt(std::uint64_t offset, std::span<std::uint8_t> into) const;

private:
    friend File OpenForReading(const std::string& path, ErrorCode& error);
    // Closes an open handle, as each system does (File.cpp of its folder).
    static void Close(std::intptr_t handle) noexcept;
    static constexpr std::intptr_t NoHandle = -1;
    std::intptr_t handle = NoHandle; // a file descriptor, or a Windows HANDLE
    std::uint64_t size = 0;
};

// Opens a regular file for reading, with other writers denied where the
// system can deny them. Anything else (a folder, a FIFO, a device) is
// refused at once, without waiting for it; `error` says why, and is 0 when
// the file is open.
File OpenForReading(const std::string& path, ErrorCode& error);

// Writes `parts` one after another as the whole of the file at `path`,
// made or replaced: written beside it and put in its place at the end, so
// that a failure leaves the file as it was; 0, or the system's error.
ErrorCode WriteWholeFile(const std::string& path, std::initializer_list<std::span<const std::uint8_t>> parts);

// The path made full against the current folder, as the system writes it.
std::string FullPath(const std::string& path);

} // namespace sys
