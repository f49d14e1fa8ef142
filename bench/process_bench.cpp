// greeting-check against stb_image and QImage as a user meets them: one
// fresh process per decode of a 4096 x 4096 picture, page cache warm, runs
// alternating, medians compared. Page faults of fresh memory are part of
// what is measured here, as they are of every start of the greeting.
#include "bmp_writer.h"
#include "pictures.h"

#include <sys/wait.h>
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

constexpr int Side = 4096;
constexpr int Rounds = 11;


// Seconds from fork to exit of `program file`, its output thrown away.
double RunOnce(const std::string& program, const std::string& file)
{
    const auto start = std::chrono::steady_clock::now();
    std::fflush(stdout); // or the child's stdout would write what is buffered once more
    const pid_t child = fork();
    if (child == 0) {
        freopen("/dev/null", "w", stdout);
        execl(program.c_str(), program.c_str(), file.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s %s failed\n", program.c_str(), file.c_str());
        std::exit(1);
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s BUILD_DIR\n", argv[0]);
        return 2;
    }
    const std::string build = argv[1];
    const std::string ours = build + "/greeting-check", stb = build + "/bench/stb-check",
                      qimage = build + "/bench/qimage-check";
    char pattern[] = "/tmp/greeting-process-bench-XXXXXX";
    const std::filesystem::path folder = mkdtemp(pattern);
    const std::vector<std::uint8_t> rgb = MakeBenchPicture(Side);

    std::printf("Whole processes, one 4096 x 4096 picture each, median of %d alternating runs\n", Rounds);
    const struct {
        const char* name;
        bmpwriter::Variant variant;
        std::string anchor;
        const char* anchorName;
        double goal;
    } cases[] = {
        {"24-bit", bmpwriter::Variant::Rgb24, stb, "stb_image", 0.25},
        {"8-bit table", bmpwriter::Variant::Pal8, qimage, "QImage", 0.5},
        {"RLE8", bmpwriter::Variant::Rle8, qimage, "QImage", 0.5},
    };
    for (const auto& c : cases) {
        const std::string file = (folder / (std::string(c.name) + ".bmp")).string();
        const auto bytes = bmpwriter::Encode(Side, Side, rgb, c.variant);
        std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        RunOnce(ours, file); // the page cache warm for both
        RunOnce(c.anchor, file);
        std::vector<double> ourTimes, anchorTimes;
        for (int round = 0; round < Rounds; ++round) {
            ourTimes.push_back(RunOnce(ours, file));
            anchorTimes.push_back(RunOnce(c.anchor, file));
        }
        const double ratio = Median(ourTimes) / Median(anchorTimes);
        std::printf("  %-12s greeting-check %6.1f ms, %-9s %6.1f ms: ratio %.3f (goal: at most %.2f) %s\n", c.name,
                    1000 * Median(ourTimes), c.anchorName, 1000 * Median(anchorTimes), ratio, c.goal,
                    ratio <= c.goal ? "met" : "NOT MET");
        std::fflush(stdout);
    }

    // A 16 x 16 run-length picture followed by 3 GB of nothing (sparse):
    // only what the picture uses is read.
    const std::string sparse = (folder / "sparse.bmp").string();
    const auto small = bmpwriter::Encode(16, 16, std::vector<std::uint8_t>(16 * 16 * 3, 0x80), bmpwriter::Variant::Rle8);
    std::ofstream(sparse, std::ios::binary).write(reinterpret_cast<const char*>(small.data()), std::streamsize(small.size()));
    std::filesystem::resize_file(sparse, 3'000'000'000);
    std::vector<double> sparseTimes;
    for (int round = 0; round < Rounds; ++round)
        sparseTimes.push_back(RunOnce(ours, sparse));
    std::printf("  %-12s greeting-check %6.1f ms (goal: under 1000 ms) %s\n", "3 GB tail", 1000 * Median(sparseTimes),
                Median(sparseTimes) < 1 ? "met" : "NOT MET");

    std::filesystem::remove_all(folder);
    return 0;
}
