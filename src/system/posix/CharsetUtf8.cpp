// Text from one character set into another where every text is UTF-8 (a
// web page's: the browser's strings, and Emscripten's system words, are
// UTF-8 throughout): nothing to convert, and no iconv with its tables of
// every East Asian character set (100 KiB of the page's program).
#include "Charset.h"

namespace sys {

std::string ConvertCharset(std::string_view text, const char*, const char*) { return std::string(text); }

} // namespace sys
