// The arm64 edition (build-arm64/) run here through qemu-user on the tests'
// Xvfb with openbox, drawing with arm64 Mesa: the textured cube, the error
// box, a close; and greeting-check reading the BMP suite to the same
// results and the same pixels as this machine's build.
#include "cube_pictures.h"
#include "screen_checks.h"
#include "greeting_run.h"
#include "run_checks.h"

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

// Emulated, the first frame takes a few seconds.
constexpr Duration EmulatedStart = 40s;

Greeting StartArm64(long stopTicks, const std::string& folder)
{
    return Greeting(Desktop(), {.stopTicks = stopTicks, .folder = folder, .command = UnderQemu("greeting-probe")});
}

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

TEST(Arm64, TheCubeShowsEachPictureOnItsFaceAndClosingEndsWithZero)
{
    Greeting greeting = StartArm64(15, PictureFolder());
    const std::string window = WaitForWindow(Desktop(), CaptionPattern, EmulatedStart);
    ASSERT_FALSE(window.empty()) << greeting.Proc().Stderr();
    ASSERT_TRUE(Eventually([&] { return greeting.Count("OnTimer end") == 15; }, EmulatedStart)) << greeting.Proc().Stderr();
    ASSERT_TRUE(Eventually([&] { return greeting.Trace().back().rfind("OnPaint end", 0) == 0; }));
    ExpectOnScreen([&] { return SteadyScreenshot(Desktop(), window); },
                   [](const Image& image) { ExpectFacesIn(image, 45, Coloured, 3); }); // faces 3, 4, 5

    Desktop().Run({"xdotool", "windowactivate", "--sync", window, "key", "--clearmodifiers", "alt+F4"});
    ExpectClosedOnceWithZero(greeting);
}

TEST(Arm64, WithoutAnImagesFolderTheBoxNamesTheFirstPictureAndTheCubeTurns)
{
    const std::string folder = TemporaryFolder();
    Greeting greeting = StartArm64(-1, folder);
    const std::string box = WaitForWindow(Desktop(), "^greeting-probe$", EmulatedStart);
    ASSERT_FALSE(box.empty()) << greeting.Proc().Stderr();
    EXPECT_EQ(CopyFromBox(Desktop(), box, "Cannot"),
              "Cannot open file \"" + folder + "/images/1.bmp\". No such file or directory.");
    Desktop().Run({"xdotool", "windowactivate", "--sync", box, "key", "Return"});

    const std::string window = WaitForWindow(Desktop(), CaptionPattern, EmulatedStart);
    ASSERT_FALSE(window.empty());
    const size_t paints = greeting.Count("OnPaint end");
    EXPECT_TRUE(Eventually([&] { return greeting.Count("OnPaint end") > paints + 5; }, EmulatedStart)) << "the cube turns";
    Desktop().Run({"xdotool", "windowactivate", "--sync", window, "key", "--clearmodifiers", "alt+F4"});
    ExpectClosedOnceWithZero(greeting);
}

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
