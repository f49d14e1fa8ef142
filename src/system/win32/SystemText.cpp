#include "system/Console.h"
#include "system/SystemText.h"
#include "system/Utf16.h"

#include <windows.h>
#include <shellapi.h>

#include <string>

namespace sys {

ErrorCode OutOfMemory() { return ERROR_NOT_ENOUGH_MEMORY; }

// In the user's language; without the line break and full stop Windows
// ends its messages with, as the error box adds its own.
std::string ErrorText(ErrorCode error)
{
    wchar_t* text = nullptr;
    const DWORD length =
        FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_ALLOCATE_BUFFER, nullptr,
                       error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring words(text ? text : L"", length);
    LocalFree(text);
    while (!words.empty() && (words.back() <= L' ' || words.back() == L'.'))
        words.pop_back();
    if (words.empty())
        return "System error " + std::to_string(error);
    return FromUtf16(words);
}

std::vector<std::string> Arguments(int, char*[])
{
    int count = 0;
    wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> result;
    for (int i = 1; arguments && i < count; ++i)
        result.push_back(FromUtf16(arguments[i]));
    LocalFree(arguments);
    return result;
}

std::string ToConsoleCharset(std::string_view utf8)
{
    const std::wstring wide = ToUtf16(utf8);
    if (wide.empty())
        return {};
    const UINT codePage = GetConsoleOutputCP() != 0 ? GetConsoleOutputCP() : GetOEMCP();
    const int size = static_cast<int>(wide.size());
    std::string text(static_cast<std::size_t>(WideCharToMultiByte(codePage, 0, wide.data(), size, nullptr, 0, nullptr, nullptr)),
                     '\0');
    WideCharToMultiByte(codePage, 0, wide.data(), size, text.data(), static_cast<int>(text.size()), nullptr, nullptr);
    return text;
}

std::string ArgumentToConsole(const std::string& argument) { return ToConsoleCharset(argument); }

} // namespace sys
