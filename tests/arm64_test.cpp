// The arm64 edition (build-arm64/) run here through qemu-user on the tests'
// Xvfb with openbox, drawing with arm64 Mesa: the behaviours every edition
// shares; and greeting-check reading the BMP suite to the same results and
// the same pixels as this machine's build.
#include "greeting_run.h"
#include "shared_behaviours.h"
#include "x11_edition.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

using namespace desktop;
namespace fs = std::filesystem;

namespace {

std::string Arm64Build()
{
    const char* folder = std::getenv("GREETING_ARM64_DIR");
    return folder ? folder : "";
}

// An arm64 program, under the emulator and a time limit: a program that
// hangs in its start-up must not hold the tests up.
std::vector<std::string> UnderQemu(const std::string& program, std::vector<std::string> arguments = {})
{
    std::vector<std::string> command = {"timeout", "120", "qemu-aarch64", Arm64Build() + "/" + program};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return command;
}

// The arm64 greeting under the emulator, on the tests' display: emulated,
// the first frame takes a few seconds.
class Arm64Edition : public X11Edition {
public:
    editions::Duration Deadline() const override { return 40s; }

protected:
    std::vector<std::string> Command() const override { return UnderQemu("greeting-probe"); }
};

const bool registered = editions::RegisterSharedBehaviours<Arm64Edition>("Arm64");

const fs::path Suite = fs::path(GREETING_SOURCE_DIR) / ".." / "shared" / "bmpsuite";

std::vector<std::string> SuiteFiles()
{
    std::vector<std::string> files;
    for (const char* kind : {"good", "bad"})
        for (const auto& entry : fs::directory_iterator(Suite / kind))
            files.push_back(entry.path().string());
    std::sort(files.begin(), files.end());
    return files;
}

} // namespace

// What each build says of every file, and the pixels of every picture it
// reads, byte for byte.
TEST(Arm64, GreetingCheckReadsTheBmpSuiteAsThisMachinesBuildDoes)
{
    const std::vector<std::string> files = SuiteFiles();
    ASSERT_GT(files.size(), 40u);
    std::vector<std::string> arguments = {"--verbose"};
    arguments.insert(arguments.end(), files.begin(), files.end());
    const CommandResult arm64 = desktop::Run(UnderQemu("greeting-check", arguments), {{"LC_ALL", "C.UTF-8"}});
    std::vector<std::string> hostCommand = {BuildDir() + "/greeting-check"};
    hostCommand.insert(hostCommand.end(), arguments.begin(), arguments.end());
    const CommandResult host = desktop::Run(hostCommand, {{"LC_ALL", "C.UTF-8"}});
    EXPECT_EQ(arm64.exitCode, host.exitCode);
    EXPECT_EQ(host.exitCode, 1) << "the suite's bad files are refused";
    EXPECT_EQ(arm64.output, host.output);
    EXPECT_EQ(arm64.errors, host.errors);

    const std::string folder = TemporaryFolder();
    int pictures = 0;
    for (const std::string& file : files) {
        const std::string arm64Picture = folder + "/arm64.ppm", hostPicture = folder + "/host.ppm";
        fs::remove(arm64Picture);
        fs::remove(hostPicture);
        desktop::Run(UnderQemu("greeting-check", {"--ppm", arm64Picture, file}));
        desktop::Run({BuildDir() + "/greeting-check", "--ppm", hostPicture, file});
        const std::string expected = ReadFileText(hostPicture);
        EXPECT_EQ(ReadFileText(arm64Picture), expected) << file;
        pictures += !expected.empty();
    }
    EXPECT_GT(pictures, 25);
}

// greeting-record with no display at all: the arm64 build's still of the
// turned cube is this machine's build's, byte for byte.
TEST(Arm64, GreetingRecordMakesTheSameStillAsThisMachinesBuild)
{
    const std::string folder = TemporaryFolder();
    fs::copy(BuildDir() + "/greeting-folder/images", folder + "/images");
    const Environment noDisplay = {{"DISPLAY", "\x01"}, {"WAYLAND_DISPLAY", "\x01"}};
    const std::vector<std::string> arguments = {"--at", "61", "--size", "300x200"};
    std::vector<std::string> arm64 = UnderQemu("greeting-record", {"arm64.png"}), host = {BuildDir() + "/greeting-record", "host.png"};
    arm64.insert(arm64.end(), arguments.begin(), arguments.end());
    host.insert(host.end(), arguments.begin(), arguments.end());
    const CommandResult arm64Run = desktop::Run(arm64, noDisplay, folder), hostRun = desktop::Run(host, noDisplay, folder);
    ASSERT_EQ(arm64Run.exitCode, 0) << arm64Run.errors;
    ASSERT_EQ(hostRun.exitCode, 0) << hostRun.errors;
    const std::string still = ReadFileText(folder + "/host.png");
    EXPECT_GT(still.size(), 500u);
    EXPECT_TRUE(ReadFileText(folder + "/arm64.png") == still);
}
