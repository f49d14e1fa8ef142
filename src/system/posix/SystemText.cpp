#include "system/Console.h"
#include "system/SystemText.h"

#include <iconv.h>
#include <langinfo.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace sys {

namespace {

bool IsAscii(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// The text converted, or as it is where the conversion cannot be made.
std::string Convert(std::string_view text, const char* from, const char* to)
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

} // namespace

ErrorCode OutOfMemory() { return ENOMEM; }

std::string ErrorText(ErrorCode error)
{
    return Convert(std::strerror(static_cast<int>(error)), nl_langinfo(CODESET), "UTF-8");
}

std::string ToConsoleCharset(std::string_view utf8)
{
    return Convert(utf8, "UTF-8", nl_langinfo(CODESET));
}

std::vector<std::string> Arguments(int argc, char* argv[])
{
    return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

// Arguments come in the terminal's own bytes.
std::string ArgumentToConsole(const std::string& argument) { return argument; }

} // namespace sys
