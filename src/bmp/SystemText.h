#pragma once
// The system's words for an error, which come in the locale's character
// set, and the way back for a terminal. Messages inside the program are
// UTF-8.
#include <string>
#include <string_view>

namespace bmp {

// strerror(error) in UTF-8.
std::string SystemErrorText(int error);

// UTF-8 text in the current locale's character set; characters it lacks
// become '?'.
std::string ToLocaleCharset(std::string_view utf8);

} // namespace bmp
