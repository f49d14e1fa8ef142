/*
 * Turns an executable's path into a title: folders are stripped, the name is cut at its first dot,
 * and what follows the first character is lowered by the platform, so "/opt/HELLO.x.bin" gives
 * "Hello".
 */
#include "ApplicationTitle.h"

#include "Layer.h"

namespace {

#ifdef _WIN32
constexpr std::string_view FolderSeparators = "/\\";
#else
constexpr std::string_view FolderSeparators = "/";
#endif

// The bytes of the first character: its lead byte and the continuation
// bytes after it.
std::size_t FirstCharacterLength(std::string_view utf8)
{
    // Continuation bytes have the form 10xxxxxx: "É" is C3 89, so its length is 2 and lowering
    // starts after both bytes.
    std::size_t length = utf8.empty() ? 0 : 1;
    while (length < utf8.size() && (static_cast<unsigned char>(utf8[length]) & 0xC0) == 0x80)
        ++length;
    return length;
}

} // namespace

std::string_view FileNameOf(std::string_view path)
{
    if (const auto separator = path.find_last_of(FolderSeparators); separator != std::string_view::npos)
        path.remove_prefix(separator + 1);
    return path;
}

std::string ApplicationTitleFromPath(std::string_view executablePath)
{
    std::string_view name = FileNameOf(executablePath);
    // A name that begins with a dot leaves an empty title.
    if (const auto dot = name.find('.'); dot != std::string_view::npos)
        name = name.substr(0, dot);
    const std::size_t first = FirstCharacterLength(name);
    return std::string(name.substr(0, first)) + layer::Platform.LowerCase(name.substr(first));
}
