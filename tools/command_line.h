#pragma once
// What every tool beside the greeting does with its command line, as
// command-line tools are expected to: --help prints the usage and what the
// tool does to standard output (exit 0), --version its name and version
// (exit 0), and an option it does not know is named on standard error
// with the usage (exit 2).
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#ifndef GREETING_VERSION
#error "GREETING_VERSION is the project's version, from the build"
#endif

namespace commandline {

struct TTool {
    const char* Name;    // greeting-check
    const char* Usage;   // what follows the name in the usage line
    const char* Summary; // a few lines for --help
};

inline void PrintUsage(const TTool& tool, std::FILE* to) { std::fprintf(to, "usage: %s %s\n", tool.Name, tool.Usage); }

// The exit code when `argument` is --help or --version, which it has
// answered; nothing for any other argument.
inline std::optional<int> Answered(const TTool& tool, std::string_view argument)
{
    if (argument == "--help" || argument == "-h") {
        PrintUsage(tool, stdout);
        std::printf("\n%s", tool.Summary);
        return 0;
    }
    if (argument == "--version") {
        std::printf("%s %s\n", tool.Name, GREETING_VERSION);
        return 0;
    }
    return std::nullopt;
}

// A usage error: why, where there is a why, then the usage line; exit code 2.
inline int UsageError(const TTool& tool, const std::string& why = "")
{
    if (!why.empty())
        std::fprintf(stderr, "%s: %s\n", tool.Name, why.c_str());
    PrintUsage(tool, stderr);
    return 2;
}

inline int UnknownOption(const TTool& tool, const std::string& option)
{
    return UsageError(tool, "unknown option " + option);
}

} // namespace commandline
