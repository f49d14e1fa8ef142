#pragma once
// What every test program shares: a scratch folder of its own that goes
// with the process, files written whole, and shell commands whose output is
// read.
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace testsupport {

// The test process's scratch folder under /tmp, made on first use and
// removed with everything in it when the process ends.
class ScratchFolder {
public:
    static const std::string& Path()
    {
        static const ScratchFolder folder;
        return folder.path;
    }

private:
    ScratchFolder()
    {
        char pattern[] = "/tmp/greeting-tests-XXXXXX";
        if (!mkdtemp(pattern))
            throw std::runtime_error("cannot make a scratch folder in /tmp");
        path = pattern;
        chmod(pattern, 0711); // its folders may be handed to another user (a compositor run as nobody)
    }
    ~ScratchFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    std::string path;
};

// A new, empty folder (mode 0700) inside the scratch folder.
inline std::string TemporaryFolder()
{
    std::string pattern = ScratchFolder::Path() + "/XXXXXX";
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot make a folder in " + ScratchFolder::Path());
    return pattern;
}

inline void WriteFile(const std::string& path, std::span<const std::uint8_t> bytes)
{
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}
inline void WriteFile(const std::string& path, std::string_view text)
{
    std::ofstream(path, std::ios::binary).write(text.data(), std::streamsize(text.size()));
}

// A whole file's bytes; empty when it cannot be read.
inline std::string ReadFileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A text file's lines.
inline std::vector<std::string> ReadLines(const std::string& path)
{
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

struct CommandResult {
    int exitCode = -1;
    std::string output;
    std::string errors; // what it wrote to its standard error, where kept
};

// Runs a command with sh, reading what it writes to its standard output.
inline CommandResult Capture(const std::string& command)
{
    CommandResult result;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return result;
    char buffer[65536];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        result.output.append(buffer, got);
    const int status = pclose(pipe);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

} // namespace testsupport
