// The running greeting against its floor program (greeting-floor), side by
// side on one Xvfb display with openbox: CPU per second of animation,
// start-up to the first frame on the screen, peak memory, and (unless
// --quick) resident memory over a 10-minute run. Prints ratios and goals.
#include "measures.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

using namespace bench;

namespace {

const std::string GreetingProgram = BuildDir() + "/greeting";
const std::string FloorProgram = BuildDir() + "/bench/greeting-floor";

// The greeting and the floor are launched through this one shape. The folder is handed to Process
// along with the command line; the greeting takes its pictures from there, while the floor makes
// its own from the side given as its argument. The pattern is what WaitForWindow looks for.
struct Program {
    std::vector<std::string> argv;
    std::string folder;
    std::string windowPattern;
};

// Adds the user and system time the kernel has charged to the process so far, in clock ticks, and
// turns them into seconds: 250 ticks at 100 per second are 2.5.
double CpuSeconds(int pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), {});
    // The program's name stands in parentheses and may itself hold spaces or parentheses, so
    // counting starts after the last one; the 2 skips it and the space behind it.
    std::istringstream fields(stat.substr(stat.rfind(')') + 2));
    std::string field;
    long long utime = 0, stime = 0;
    // Counting starts at 3 because the process id and the name, fields 1 and 2, are already cut
    // off.
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14)
            utime = std::stoll(field);
        if (i == 15)
            stime = std::stoll(field);
    }
    return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
}

// The key must include its colon and match from the start of a line. The number after it is read
// past the blanks and up to the unit; -1 means that no line matched.
long StatusKiB(int pid, const char* key)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind(key, 0) == 0)
            return std::stol(line.substr(std::strlen(key)));
    return -1;
}

std::unique_ptr<Process> Start(const Display& display, const Program& program)
{
    return std::make_unique<Process>(program.argv, std::map<std::string, std::string>{{"DISPLAY", display.Name()}},
                                     program.folder);
}

// CPU seconds used per second of animation, over `seconds` after warming up.
double FrameCost(const Display& display, const Program& program, int seconds)
{
    auto process = Start(display, program);
    WaitForWindow(display, program.windowPattern);
    // Keeps start-up work, such as loading the pictures, out of the measured span.
    std::this_thread::sleep_for(2s);
    const double before = CpuSeconds(process->Pid());
    const auto start = Clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    const double used = CpuSeconds(process->Pid()) - before;
    // Divides by the time that really passed, since a sleep may run longer than asked.
    return used / std::chrono::duration<double>(Clock::now() - start).count();
}

// Seconds from exec to the first frame on the screen.
double StartUp(const Display& display, const Program& program)
{
    // The floor's client area starts at (243, 184), so this point lies 57 pixels right of and 66
    // below its corner, clear of the turning picture.
    return SecondsToFirstFrame(display, [&] { return Start(display, program); }, 300, 250);
}

long PeakKiB(const Display& display, const Program& program)
{
    auto process = Start(display, program);
    WaitForWindow(display, program.windowPattern);
    std::this_thread::sleep_for(3s);
    // The kernel keeps this high-water mark itself, so one late reading also covers a short peak
    // during loading.
    return StatusKiB(process->Pid(), "VmHWM:");
}

// Exec to the first frame on the screen, greeting against floor, median of
// `rounds` alternating runs.
void CompareStartUp(const Display& display, const std::string& label, const Program& greeting, const Program& floor,
                    int rounds, double goal)
{
    std::printf("Start-up: exec to the first frame on the screen, %s, median of %d\n", label.c_str(), rounds);
    std::vector<double> ours, floors;
    // Taking turns spreads any drift of the machine over both programs.
    for (int round = 0; round < rounds; ++round) {
        ours.push_back(StartUp(display, greeting));
        floors.push_back(StartUp(display, floor));
    }
    std::printf("  greeting %.0f ms, floor %.0f ms\n", 1000 * Median(ours), 1000 * Median(floors));
    Ratio(("  start-up, greeting / floor, " + label).c_str(), Median(ours) / Median(floors), goal);
}

} // namespace

int main(int argc, char* argv[])
{
    const bool quick = argc > 1 && std::string(argv[1]) == "--quick";
    const Display display;
    const std::string large = LargePictureFolder(1024);
    const std::string defaults = BuildDir() + "/greeting-folder";
    const Program greetingLarge{{GreetingProgram}, large, CaptionPattern};
    const Program greetingDefault{{GreetingProgram}, defaults, CaptionPattern};
    const Program floorLarge{{FloorProgram, "1024"}, large, "^greeting-floor$"};
    const Program floorDefault{{FloorProgram, "256"}, defaults, "^greeting-floor$"};

    std::printf("Frame cost: CPU seconds per second of animation, 10 s each, two rounds\n");
    for (const auto& [label, greeting, floor] :
         {std::tuple{"six 1024 x 1024 pictures", greetingLarge, floorLarge},
          std::tuple{"the six default pictures", greetingDefault, floorDefault}}) {
        std::vector<double> ours, floors;
        // With two values Median returns the larger, as index 2 / 2 is the second after sorting.
        for (int round = 0; round < 2; ++round) {
            ours.push_back(FrameCost(display, greeting, 10));
            floors.push_back(FrameCost(display, floor, 10));
        }
        std::printf("  %s: greeting %.3f, floor %.3f\n", label, Median(ours), Median(floors));
        Ratio(("  frame cost, greeting / floor, " + std::string(label)).c_str(), Median(ours) / Median(floors), 1.15);
    }

    CompareStartUp(display, "the six default pictures", greetingDefault, floorDefault, 7, 1.25);
    {
        const std::string huge = LargePictureFolder(4096);
        CompareStartUp(display, "six 4096 x 4096 pictures", {{GreetingProgram}, huge, CaptionPattern},
                       {{FloorProgram, "4096"}, huge, "^greeting-floor$"}, 3, 0.35);
        std::filesystem::remove_all(huge);
    }

    std::printf("Memory: peak resident set with six 1024 x 1024 pictures\n");
    const long ourPeak = PeakKiB(display, greetingLarge), floorPeak = PeakKiB(display, floorLarge);
    // Comes to 18432 KiB, so the goal of 1.5 lets the greeting peak 27648 KiB above the floor.
    const double data = 6.0 * 1024 * 1024 * 3 / 1024; // KiB of Data
    std::printf("  greeting %ld KiB, floor %ld KiB, pictures' Data %.0f KiB\n", ourPeak, floorPeak, data);
    Ratio("  (greeting peak - floor peak) / pictures' Data", (ourPeak - floorPeak) / data, 1.5);

    if (!quick) {
        std::printf("Endurance: 10 minutes with the default pictures\n");
        auto process = Start(display, greetingDefault);
        WaitForWindow(display, CaptionPattern);
        std::this_thread::sleep_for(60s);
        const long atOne = StatusKiB(process->Pid(), "VmRSS:");
        std::this_thread::sleep_for(540s);
        const long atTen = StatusKiB(process->Pid(), "VmRSS:");
        std::printf("  resident after 1 min %ld KiB, after 10 min %ld KiB\n", atOne, atTen);
        // Here the value is a difference, not a quotient: 1024 KiB more gives 1.0, and a shrinking
        // process gives a negative number, which meets the goal.
        Ratio("  growth from 1 to 10 minutes, MiB", (atTen - atOne) / 1024.0, 2.0);
    }
    // Removed only now because the frame cost and memory measurements share this folder; the
    // default one belongs to the build and stays.
    std::filesystem::remove_all(large);
    return 0;
}
