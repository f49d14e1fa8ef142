#pragma once
// A regular file opened for reading, with the reader's errors for what the
// system says.
#include "BmpReader.h"

#include "system/File.h"

#include <cstdint>
#include <span>
#include <string>

namespace bmp {

class RegularFile {
public:
    // Throws EFOpenError for a missing or unreadable path and for anything
    // that is not a regular file (FIFOs and devices fail at once).
    explicit RegularFile(const std::string& path);

    std::uint64_t Size() const { return file.Size(); }
    // Fills `into` from `offset` on; fewer bytes where the file ends first.
    // Throws EReadError when the system cannot read it.
    std::size_t ReadAt(std::uint64_t offset, std::span<std::uint8_t> into);

private:
    sys::File file;
};

// The whole file, or its first 2 GiB.
FileBytes ReadAll(RegularFile& file);

} // namespace bmp
