#pragma once
// Windows speaks UTF-16; the program's text is UTF-8.
#ifndef _WIN32
#error "Utf16.h is for Windows builds"
#endif
#include <string>
#include <string_view>

namespace sys {

std::wstring ToUtf16(std::string_view utf8);
std::string FromUtf16(std::wstring_view utf16);

} // namespace sys
