// sys::File over the files of FileDouble.h: a handle is the index of the
// file opened; a path not put there is missing (ENOENT).
#include "FileDouble.h"
#include "system/File.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <utility>

namespace sys {

namespace {

// A file as the test set it up, with the number of ReadAt calls made on it and the furthest end
// offset they delivered.
struct TOpenable {
    testing::TFileDouble file;
    int reads = 0;
    std::uint64_t reached = 0;
};

// Guards both containers below. It is not recursive, so code that holds it must not call PutFile
// or the other functions that lock it.
std::mutex lock;
std::map<std::string, TOpenable> files;
// Entries are only ever added, so an index stays valid as a handle, and opening one path twice
// gives two handles to the same TOpenable.
std::vector<std::string> opened; // by handle

} // namespace

void testing::PutFile(const std::string& path, TFileDouble file)
{
    std::lock_guard guard(lock);
    // Replacing a file also sets its counters back to zero. A handle already open leads here by
    // path, so its next read sees the new bytes.
    files[path] = {std::move(file), 0, 0};
}

int testing::ReadsOf(const std::string& path)
{
    std::lock_guard guard(lock);
    const auto found = files.find(path);
    return found == files.end() ? 0 : found->second.reads;
}

std::uint64_t testing::ReachedOf(const std::string& path)
{
    std::lock_guard guard(lock);
    const auto found = files.find(path);
    return found == files.end() ? 0 : found->second.reached;
}

void testing::RemoveAllFiles()
{
    std::lock_guard guard(lock);
    files.clear();
}

// The double's files are its own: nothing to close.
void File::Close(std::intptr_t) noexcept {}

File OpenForReading(const std::string& path, ErrorCode& error)
{
    std::lock_guard guard(lock);
    const auto found = files.find(path);
    if (found == files.end()) {
        error = ENOENT;
        return {};
    }
    opened.push_back(path);
    File file;
    file.handle = static_cast<std::intptr_t>(opened.size() - 1);
    // A copy taken now: a later cut changes Bytes but not the size the opened File reports.
    file.size = found->second.file.Bytes.size();
    error = 0;
    return file;
}

File::ReadResult File::ReadAt(std::uint64_t offset, std::span<std::uint8_t> into) const
{
    std::lock_guard guard(lock);
    TOpenable& openable = files.at(opened.at(static_cast<std::size_t>(handle)));
    testing::TFileDouble& file = openable.file;
    // The count is compared before it goes up: with ShrinkAfterReads at 2, the first two reads see
    // the whole file and the third cuts it first. The min keeps a large ShrinkTo from growing the
    // file.
    if (file.ShrinkAfterReads && openable.reads == *file.ShrinkAfterReads)
        file.Bytes.resize(std::min<std::size_t>(file.Bytes.size(), file.ShrinkTo));
    ++openable.reads;
    // The whole read fails, even the part before the bad offset: with FailReadsFrom at 100, 50
    // bytes from 50 succeed, but 50 bytes from 60 give EIO and none. The read still counts in
    // reads, not in reached.
    if (file.FailReadsFrom && offset + into.size() > *file.FailReadsFrom)
        return {0, EIO};
    if (offset >= file.Bytes.size())
        return {0, 0};
    const std::size_t bytes = std::min<std::size_t>(into.size(), file.Bytes.size() - offset);
    std::memcpy(into.data(), file.Bytes.data() + offset, bytes);
    openable.reached = std::max(openable.reached, offset + bytes);
    return {bytes, 0};
}

ErrorCode WriteWholeFile(const std::string& path, std::initializer_list<std::span<const std::uint8_t>> parts)
{
    testing::TFileDouble file;
    for (const auto part : parts)
        file.Bytes.insert(file.Bytes.end(), part.begin(), part.end());
    testing::PutFile(path, std::move(file));
    return 0;
}

std::string FullPath(const std::string& path) { return path.starts_with("/") ? path : "/double/" + path; }

} // namespace sys
