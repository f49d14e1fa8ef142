#pragma once
// Text from one character set into another, for the system's words and
// the terminal's, on POSIX.
#include <string>
#include <string_view>

namespace sys {

// The text converted, or as it is where the conversion cannot be made; a
// character the target lacks becomes '?'.
std::string ConvertCharset(std::string_view text, const char* from, const char* to);

} // namespace sys
