#pragma once
// A regular file opened for reading, with the reader's open errors.
#include "BmpReader.h"

#include <cstdint>
#include <span>
#include <string>

namespace bmp {

class RegularFile {
public:
    // Throws EFOpenError for a missing or unreadable path and for anything
    // that is not a regular file (opened without blocking, so FIFOs and
    // devices fail at once).
    explicit RegularFile(const std::string& path);
    ~RegularFile();
    RegularFile(const RegularFile&) = delete;
    RegularFile& operator=(const RegularFile&) = delete;

    std::uint64_t Size() const { return size; }
    // Fills `into` from `offset` on; fewer bytes where the file ends first.
    std::size_t ReadAt(std::uint64_t offset, std::span<std::uint8_t> into);

private:
    int fd = -1;
    std::uint64_t size = 0;
};

// The whole file, or its first 2 GiB.
FileBytes ReadAll(RegularFile& file);

} // namespace bmp
