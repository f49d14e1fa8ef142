// greeting-check against stb_image and QImage as a user meets them: one
// fresh process per decode of a 4096 x 4096 picture, page cache warm, runs
// alternating, medians compared. Page faults of fresh memory are part of
// what is measured here, as they are of every start of the greeting.
#include "bmp_writer.h"
#include "pictures.h"

#include "whole_process.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using bench::MedianOf;
using bench::RunOnce;

constexpr int Side = 4096;
constexpr int Rounds = 15;


} // namespace

int main(int argc, char* argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s BUILD_DIR\n", argv[0]);
        return 2;
    }
    const std::string build = argv[1];
    const std::string ours = build + "/greeting-check", stb = build + "/bench/stb-check",
                      qimage = build + "/bench/qimage-check", floor = build + "/bench/read-floor";
    char pattern[] = "/tmp/greeting-process-bench-XXXXXX";
    const std::filesystem::path folder = mkdtemp(pattern);
    const std::vector<std::uint8_t> rgb = MakeBenchPicture(Side);

    std::printf("Whole processes, one 4096 x 4096 picture each, median of %d runs each, in turn\n", Rounds);
    const struct {
        const char* name;
        bmpwriter::Variant variant;
        std::string anchor;
        const char* anchorName;
        double goal;      // against the peer
        double floorGoal; // against reading the file and writing the RGB bytes
    } cases[] = {
        {"24-bit", bmpwriter::Variant::Rgb24, stb, "stb_image", 0.25, 1.25},
        {"8-bit table", bmpwriter::Variant::Pal8, qimage, "QImage", 0.5, 1.25},
        {"RLE8", bmpwriter::Variant::Rle8, qimage, "QImage", 0.5, 2.0},
    };
    // One picture against its peer and the floor, the three in turn.
    const auto measure = [&](const char* name, const std::string& file, const std::string& anchor, const char* anchorName,
                             double goal, double floorGoal) {
        RunOnce({ours, file}); // the page cache warm for all
        RunOnce({anchor, file});
        RunOnce({floor, file});
        std::vector<double> ourTimes, anchorTimes, floorTimes;
        // Each round in another order: what a process leaves behind (the
        // peers free hundreds of megabytes) is met by each of the three
        // alike, not always by the one that follows it.
        for (int round = 0; round < Rounds; ++round) {
            for (int turn = 0; turn < 3; ++turn) {
                switch ((round + turn) % 3) {
                case 0: ourTimes.push_back(RunOnce({ours, file})); break;
                case 1: anchorTimes.push_back(RunOnce({anchor, file})); break;
                case 2: floorTimes.push_back(RunOnce({floor, file})); break;
                }
            }
        }
        const double ratio = MedianOf(ourTimes) / MedianOf(anchorTimes), floorRatio = MedianOf(ourTimes) / MedianOf(floorTimes);
        std::printf("  %-12s greeting-check %6.1f ms, %-9s %6.1f ms: ratio %.3f (goal: at most %.2f) %s\n", name,
                    1000 * MedianOf(ourTimes), anchorName, 1000 * MedianOf(anchorTimes), ratio, goal,
                    ratio <= goal ? "met" : "NOT MET");
        std::printf("  %-12s greeting-check / read-floor (%6.1f ms): ratio %.3f (goal: at most %.2f) %s\n", "",
                    1000 * MedianOf(floorTimes), floorRatio, floorGoal, floorRatio <= floorGoal ? "met" : "NOT MET");
        std::fflush(stdout);
    };
    for (const auto& c : cases) {
        const std::string file = (folder / (std::string(c.name) + ".bmp")).string();
        const auto bytes = bmpwriter::Encode(Side, Side, rgb, c.variant);
        std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        measure(c.name, file, c.anchor, c.anchorName, c.goal, c.floorGoal);
    }
    // RLE8 as users have it: a photo dithered to 256 colours, as ImageMagick
    // writes it (most runs one pixel long).
    const std::string dithered = (folder / "dithered.bmp").string();
    const std::string make = "convert -seed 1 -size 4096x4096 plasma:fractal -colors 256 -compress RLE BMP3:" + dithered;
    if (std::system(make.c_str()) == 0)
        measure("RLE8 dither", dithered, qimage, "QImage", 0.5, 3.0);

    // A 16 x 16 run-length picture followed by 3 GB of nothing (sparse):
    // only what the picture uses is read.
    const std::string sparse = (folder / "sparse.bmp").string();
    const auto small = bmpwriter::Encode(16, 16, std::vector<std::uint8_t>(16 * 16 * 3, 0x80), bmpwriter::Variant::Rle8);
    std::ofstream(sparse, std::ios::binary).write(reinterpret_cast<const char*>(small.data()), std::streamsize(small.size()));
    std::filesystem::resize_file(sparse, 3'000'000'000);
    std::vector<double> sparseTimes;
    for (int round = 0; round < Rounds; ++round)
        sparseTimes.push_back(RunOnce({ours, sparse}));
    std::printf("  %-12s greeting-check %6.1f ms (goal: under 1000 ms) %s\n", "3 GB tail", 1000 * MedianOf(sparseTimes),
                MedianOf(sparseTimes) < 1 ? "met" : "NOT MET");

    std::filesystem::remove_all(folder);
    return 0;
}
