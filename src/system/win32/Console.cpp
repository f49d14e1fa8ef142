// A command-line program's arguments and its console, on Windows.
#include "system/Console.h"
#include "system/Utf16.h"

#include <windows.h>
#include <shellapi.h>

#include <string>

namespace sys {

// The parameters are ignored: Windows holds the command line in UTF-16, while argv has been
// through the ANSI code page and may have lost characters.
std::vector<std::string> Arguments(int, char*[])
{
    int count = 0;
    wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> result;
    for (int i = 1; arguments && i < count; ++i)
        result.push_back(FromUtf16(arguments[i]));
    // The array and its strings are one block, freed once, after the loop has copied them.
    LocalFree(arguments);
    return result;
}

std::string ToConsoleCharset(std::string_view utf8)
{
    const std::wstring wide = ToUtf16(utf8);
    if (wide.empty())
        return {};
    // GetConsoleOutputCP gives 0 when the process has no console; the OEM code page then stands
    // in.
    const UINT codePage = GetConsoleOutputCP() != 0 ? GetConsoleOutputCP() : GetOEMCP();
    const int size = static_cast<int>(wide.size());
    // The first call only measures, the second fills the string.
    std::string text(static_cast<std::size_t>(WideCharToMultiByte(codePage, 0, wide.data(), size, nullptr, 0, nullptr, nullptr)),
                     '\0');
    WideCharToMultiByte(codePage, 0, wide.data(), size, text.data(), static_cast<int>(text.size()), nullptr, nullptr);
    return text;
}

std::string ArgumentToConsole(const std::string& argument) { return ToConsoleCharset(argument); }

} // namespace sys
