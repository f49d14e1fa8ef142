// Letters in lower case, as Windows maps them.
#include "Contract.h"
#include "system/Utf16.h"

#include <windows.h>

std::string win32::LowerCase(std::string_view utf8)
{
    std::wstring text = sys::ToUtf16(utf8);
    CharLowerBuffW(text.data(), static_cast<DWORD>(text.size()));
    return sys::FromUtf16(text);
}
