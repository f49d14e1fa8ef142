#pragma once
// The system's files as a test double: files that live in memory and can
// misbehave as real disks and other programs make them, which a test on
// real files cannot provoke: a file cut shorter while it is read, a read
// that fails. Built instead of the system's own File.cpp (CMake's
// greeting_system_double); every other part of the seam is the system's.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sys::testing {

struct TFileDouble {
    std::vector<std::uint8_t> Bytes;
    // After this many reads the file is cut to ShrinkTo bytes, as another
    // program truncating it would (its size, taken when it was opened,
    // stays what it was).
    std::optional<int> ShrinkAfterReads;
    std::uint64_t ShrinkTo = 0;
    // A read reaching this offset fails with EIO, as a bad disk sector does.
    std::optional<std::uint64_t> FailReadsFrom;
};

// Puts a file at `path` (as given to OpenForReading); replaces one there.
void PutFile(const std::string& path, TFileDouble file);
// How many reads the file at `path` has had, and how far into it they
// reached (the end of the last byte given).
int ReadsOf(const std::string& path);
std::uint64_t ReachedOf(const std::string& path);
void RemoveAllFiles();

} // namespace sys::testing
