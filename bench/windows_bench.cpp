// The Windows edition against its floor (greeting-floor-wgl.exe, a bare
// Win32 and WGL program making the same GL calls with pictures made in
// memory), both under one Wine server kept alive, on Xvfb with Wine drawing
// the frames: start to the first frame on the screen, with the default
// pictures and with six 4096 x 4096 ones; and the size of each stripped
// program of both editions.
//
//   windows_bench WINDOWS_BUILD_DIR WINDOWS32_BUILD_DIR
#include "measures.h"
#include "wine.h"

#include <sys/stat.h>

#include <cstdlib>

using namespace bench;

namespace {

// Where the client area is sky blue in every frame: its top-left corner.
constexpr int SkyX = 252, SkyY = 194;

double StartUp(const Display& display, const std::string& program, const std::vector<std::string>& arguments,
               const std::string& folder)
{
    Wine& wine = Wine::Shared();
    return SecondsToFirstFrame(display, [&] {
        return std::make_unique<Process>(Wine::Command(Wine::WindowsPath(program), arguments), wine.Environment(display),
                                         folder);
    }, SkyX, SkyY);
}

void CompareStartUp(const Display& display, const std::string& build, const std::string& label, const std::string& folder,
                    int side, int rounds)
{
    std::printf("Start-up under Wine: start to the first frame on the screen, %s, median of %d\n", label.c_str(), rounds);
    // The first start of each loads what Wine keeps afterwards.
    StartUp(display, build + "/greeting.exe", {}, folder);
    StartUp(display, build + "/bench/greeting-floor-wgl.exe", {std::to_string(side)}, folder);
    std::vector<double> ours, floors;
    for (int round = 0; round < rounds; ++round) {
        ours.push_back(StartUp(display, build + "/greeting.exe", {}, folder));
        floors.push_back(StartUp(display, build + "/bench/greeting-floor-wgl.exe", {std::to_string(side)}, folder));
    }
    for (int round = 0; round < rounds; ++round)
        std::printf("    round %d: greeting %.0f ms, floor %.0f ms\n", round + 1, 1000 * ours[round], 1000 * floors[round]);
    std::printf("  greeting %.0f ms, floor %.0f ms\n", 1000 * Median(ours), 1000 * Median(floors));
    Ratio(("  start-up, greeting / floor, " + label).c_str(), Median(ours) / Median(floors), 1.25);
}

// Bytes of the program once stripped of its symbols.
long StrippedBytes(const std::string& program, const std::string& triple)
{
    const std::string copy = TemporaryFolder() + "/stripped.exe";
    if (Run({triple + "-strip", "-o", copy, program}).exitCode != 0)
        return -1;
    struct stat status {};
    return stat(copy.c_str(), &status) == 0 ? static_cast<long>(status.st_size) : -1;
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s WINDOWS_BUILD_DIR WINDOWS32_BUILD_DIR\n", argv[0]);
        return 2;
    }
    const std::string build = argv[1], build32 = argv[2];
    const Display display(false);
    CompareStartUp(display, build, "the six default pictures", build + "/greeting-folder", 256, 9);
    {
        const std::string huge = LargePictureFolder(4096);
        CompareStartUp(display, build, "six 4096 x 4096 pictures", huge, 4096, 5);
        std::filesystem::remove_all(huge);
    }

    std::printf("Size of each stripped program (goal: under 1 MiB)\n");
    for (const auto& [folder, triple] : {std::pair{build, "x86_64-w64-mingw32"}, {build32, "i686-w64-mingw32"}})
        for (const char* program : {"greeting.exe", "greeting-check.exe"}) {
            const long bytes = StrippedBytes(folder + "/" + program, triple);
            std::printf("  %-10s %-20s %8ld bytes  %s\n", triple == std::string("i686-w64-mingw32") ? "32-bit" : "64-bit",
                        program, bytes, bytes > 0 && bytes < (1 << 20) ? "met" : "NOT MET");
        }
    return 0;
}
