// greeting-record against its floor, as a user meets them: whole
// processes, one turn at the default size of the default pictures, each
// kind recorded and floor-encoded in alternation, medians compared. The
// floor (record-floor) only encodes the same 120 frames, made beforehand,
// with the same encoder and settings: what the recorder adds is the
// greeting itself, run with no screen.
//   record_bench BUILD_DIR
#include "whole_process.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using bench::MedianOf;
using bench::RunOnce;

constexpr int Rounds = 7;

} // namespace

int main(int argc, char* argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s BUILD_DIR\n", argv[0]);
        return 2;
    }
    namespace fs = std::filesystem;
    const std::string build = fs::absolute(argv[1]).string();
    const std::string pictures = build + "/greeting-folder";
    char pattern[] = "/tmp/greeting-record-bench-XXXXXX";
    if (!mkdtemp(pattern))
        return 1;
    const std::string scratch = pattern;
    const std::string frames = scratch + "/turn.frames";
    RunOnce({build + "/bench/record-frames", frames}, pictures);

    std::printf("greeting-record, one turn at 380 x 324, against encoding the same frames alone (%d rounds)\n", Rounds);
    std::printf("%-6s %12s %12s %8s  %s\n", "kind", "recorder s", "floor s", "ratio", "goal: at most 1.25");
    bool allMet = true;
    for (const char* kind : {"gif", "mp4", "webm", "webp"}) {
        const std::string out = scratch + "/greeting." + kind;
        std::vector<double> recorder, floor;
        for (int round = 0; round < Rounds; ++round) {
            recorder.push_back(RunOnce({build + "/greeting-record", out}, pictures));
            floor.push_back(RunOnce({build + "/bench/record-floor", frames, out}, pictures));
        }
        const double ratio = MedianOf(recorder) / MedianOf(floor);
        allMet = allMet && ratio <= 1.25;
        std::printf("%-6s %12.3f %12.3f %8.3f  %s\n", kind, MedianOf(recorder), MedianOf(floor), ratio,
                    ratio <= 1.25 ? "met" : "NOT MET");
    }
    fs::remove_all(scratch);
    return allMet ? 0 : 1;
}
