// Text from one character set into another, with iconv.
#include "Charset.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace sys {

namespace {

bool IsAscii(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

} // namespace

std::string ConvertCharset(std::string_view text, const char* from, const char* to)
{
    if (IsAscii(text) || std::strcmp(from, to) == 0)
        return std::string(text);
    const iconv_t converter = iconv_open(to, from);
    if (converter == reinterpret_cast<iconv_t>(-1))
        return std::string(text);
    std::string result;
    char buffer[256];
    char* in = const_cast<char*>(text.data());
    std::size_t inLeft = text.size();
    while (inLeft > 0) {
        char* out = buffer;
        std::size_t outLeft = sizeof buffer;
        const std::size_t done = iconv(converter, &in, &inLeft, &out, &outLeft);
        result.append(buffer, static_cast<std::size_t>(out - buffer));
        if (done == static_cast<std::size_t>(-1) && errno != E2BIG) {
            // A character the target lacks, or a broken sequence: one '?'
            // for it, then on with the next character.
            result += '?';
            do {
                ++in;
                --inLeft;
            } while (inLeft > 0 && std::strcmp(from, "UTF-8") == 0 && (static_cast<unsigned char>(*in) & 0xC0) == 0x80);
        }
    }
    iconv_close(converter);
    return result;
}

} // namespace sys
