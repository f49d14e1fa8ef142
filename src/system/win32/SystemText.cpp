// The system's words for its errors, on Windows.
#include "system/SystemText.h"
#include "system/Utf16.h"

#include <windows.h>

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

} // namespace sys
