// Checks face pictures the way the greeting loads them.
//
//   greeting-check [--verbose] [--ppm OUT] [FILE...]
//
// With no files it checks images/1.bmp to images/6.bmp in the current
// folder. For each file it prints "FILE: W x H", or "FILE: " and the message
// the greeting's error box would show; --verbose adds why the reader
// refused it. --ppm writes the one file given as a binary PPM picture. Exit
// code 0 when every file loads, 1 when one does not, 2 for a usage error.
#include "bmp/BmpReader.h"
#include "platform/ErrorTexts.h"
#include "system/Console.h"
#include "system/File.h"
#include "command_line.h"
#include "uTexture.h"

#include <clocale>
#include <filesystem>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

const commandline::TTool Tool = {
    "greeting-check", "[--verbose] [--ppm OUT] [FILE...]",
    "Checks pictures the way the greeting loads them: images/1.bmp to images/6.bmp of the\n"
    "current folder, or the FILEs given. One line a picture: its size, or the message the\n"
    "greeting's error box would show.\n"
    "  --verbose   add why the reader refused a picture\n"
    "  --ppm OUT   write the one FILE given as a binary PPM picture\n"
    "Exit code 0 when every picture loads, 1 when one does not, 2 for a usage error.\n"};

int Usage() { return commandline::UsageError(Tool); }

// Writes the picture as a binary PPM; 0, or the system's error.
sys::ErrorCode WritePpm(const std::string& path, const TGLTexture& texture)
{
    const std::string header = "P6\n" + std::to_string(texture.Width) + ' ' + std::to_string(texture.Height) + "\n255\n";
    return sys::WriteWholeFile(path, {{reinterpret_cast<const std::uint8_t*>(header.data()), header.size()},
                                      {texture.Data.data(), texture.Data.size()}});
}

// Only a file is written: a FIFO nobody reads would hold the check up for
// ever, and a device is no picture's place.
bool IsFileOrNothing(const std::string& path)
{
    std::error_code failed;
    const auto status = std::filesystem::symlink_status(path, failed);
    return !std::filesystem::exists(status) || std::filesystem::is_regular_file(status) ||
           (std::filesystem::is_symlink(status) && std::filesystem::is_regular_file(std::filesystem::status(path, failed)));
}

} // namespace

int main(int argc, char* argv[])
{
    // The system's words in the user's language, as the greeting shows them,
    // written in the terminal's character set: where the system has them
    // apart, the messages' and the characters' parts of the user's locale,
    // all this tool's output needs (the rest, loaded at every start, took
    // longer than the two).
#ifdef LC_MESSAGES
    std::setlocale(LC_CTYPE, "");
    std::setlocale(LC_MESSAGES, "");
#else
    std::setlocale(LC_ALL, "");
#endif
    const std::vector<std::string> arguments = sys::Arguments(argc, argv);
    std::string ppm;
    bool verbose = false;
    std::vector<std::string> files;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "--verbose") {
            verbose = true;
        } else if (argument == "--ppm") {
            if (++i >= arguments.size() || !ppm.empty())
                return Usage();
            ppm = arguments[i];
        } else if (argument == "--") {
            files.insert(files.end(), arguments.begin() + std::ptrdiff_t(i) + 1, arguments.end());
            break;
        } else if (const auto answered = commandline::Answered(Tool, argument)) {
            return *answered;
        } else if (argument.starts_with("-") && argument != "-") {
            return commandline::UnknownOption(Tool, argument);
        } else {
            files.push_back(argument);
        }
    }
    if (files.empty()) {
        if (!ppm.empty())
            return Usage();
        for (int face = 1; face <= 6; ++face)
            files.push_back(FacePictureFile(face));
    }
    if (!ppm.empty() && files.size() != 1)
        return Usage();

    int exitCode = 0;
    for (const std::string& file : files) {
        TGLTexture texture;
        try {
            LoadBitmapTexture(file, texture);
        } catch (const std::exception& error) {
            std::string said = ErrorBoxText(error.what());
            if (const auto* refusal = dynamic_cast<const bmp::Error*>(&error); refusal && verbose)
                said += " (" + bmp::Explain(*refusal) + ")";
            std::printf("%s: %s\n", sys::ArgumentToConsole(file).c_str(), sys::ToConsoleCharset(said).c_str());
            exitCode = 1;
            continue;
        }
        std::printf("%s: %d x %d\n", sys::ArgumentToConsole(file).c_str(), texture.Width, texture.Height);
        if (ppm.empty())
            continue;
        if (!IsFileOrNothing(ppm)) {
            std::fprintf(stderr, "greeting-check: %s: not a file; --ppm writes a file\n", sys::ArgumentToConsole(ppm).c_str());
            exitCode = 1;
        } else if (const auto error = WritePpm(ppm, texture)) {
            std::fprintf(stderr, "greeting-check: cannot write %s: %s\n", sys::ArgumentToConsole(ppm).c_str(),
                         sys::ToConsoleCharset(sys::ErrorText(error)).c_str());
            exitCode = 1;
        }
    }
    return exitCode;
}
