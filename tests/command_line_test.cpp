// The tools beside the greeting on their command lines, as command-line
// tools are expected to behave: --help and --version answered on standard
// output with exit code 0, an unknown option named, exit code 2.
#include "test_support.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The usage text serves two checks: --help must begin with it, and the complaint about an unknown
// option must end with it.
struct TTool {
    std::string name, usage;
};

const TTool Tools[] = {
    {"greeting-check", "usage: greeting-check [--verbose] [--ppm OUT] [FILE...]\n"},
    {"greeting-pictures", "usage: greeting-pictures PHOTO... [--size N] [--into FOLDER]\n"},
    {"greeting-record", "usage: greeting-record OUT.gif|.mp4|.webm|.webp|.png [--size WxH] [--turns N] [--at TICK] [--card WxH]\n"},
};

// Captures one stream per call, so checking both streams runs the tool twice. Arguments go to the
// shell unquoted, so "--fps 30" arrives as two words.
testsupport::CommandResult RunTool(const std::string& tool, const std::string& arguments, bool errors)
{
    const std::string folder = testsupport::TemporaryFolder();
    // Redirection order matters: 2>&1 first points standard error at the captured output, then
    // >/dev/null discards standard output alone. Swapped, both would be discarded.
    return testsupport::Capture("cd '" + folder + "' && '" GREETING_BUILD_DIR "/" + tool + "' " + arguments +
                                (errors ? " 2>&1 >/dev/null" : " 2>/dev/null"));
}

} // namespace

TEST(CommandLine, EachToolAnswersHelpAndVersionAndNamesAnUnknownOption)
{
    for (const TTool& tool : Tools) {
        SCOPED_TRACE(tool.name);
        const auto help = RunTool(tool.name, "--help", false);
        EXPECT_EQ(help.exitCode, 0);
        EXPECT_TRUE(help.output.starts_with(tool.usage)) << help.output;
        // For greeting-check the usage line is 56 bytes with its newline, so help needs at least
        // 97.
        EXPECT_GT(help.output.size(), tool.usage.size() + 40) << "and what the tool does";
        EXPECT_EQ(RunTool(tool.name, "--help", true).output, "") << "nothing on standard error";

        const auto version = RunTool(tool.name, "--version", false);
        EXPECT_EQ(version.exitCode, 0);
        EXPECT_EQ(version.output, tool.name + " " GREETING_VERSION "\n");

        const auto unknown = RunTool(tool.name, "--fps 30", true);
        EXPECT_EQ(unknown.exitCode, 2);
        // An exact match: the stray value 30 must not draw a second complaint.
        EXPECT_EQ(unknown.output, tool.name + ": unknown option --fps\n" + tool.usage);
        EXPECT_EQ(RunTool(tool.name, "--fps 30", false).output, "") << "nothing on standard output";
    }
}
