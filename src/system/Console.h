#pragma once
// A command-line program's arguments and what it writes to its terminal
// (on Windows, its console).
#include <string>
#include <string_view>
#include <vector>

namespace sys {

// The arguments after the program's name, as the system's file functions
// take them: on POSIX the bytes as given, on Windows UTF-8.
std::vector<std::string> Arguments(int argc, char* argv[]);

// UTF-8 text in the character set of the terminal or console; characters
// it lacks become '?'.
std::string ToConsoleCharset(std::string_view utf8);

// An argument as it was given, for the terminal or console again.
std::string ArgumentToConsole(const std::string& argument);

} // namespace sys
