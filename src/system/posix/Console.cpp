// A command-line program's arguments and its terminal, on POSIX.
#include "system/Console.h"

#include "Charset.h"

#include <langinfo.h>

namespace sys {

std::string ToConsoleCharset(std::string_view utf8)
{
    return ConvertCharset(utf8, "UTF-8", nl_langinfo(CODESET));
}

std::vector<std::string> Arguments(int argc, char* argv[])
{
    return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

// Arguments come in the terminal's own bytes.
std::string ArgumentToConsole(const std::string& argument) { return argument; }

} // namespace sys
