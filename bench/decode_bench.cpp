// Decoding speed of the picture reader against a plain memcpy of the same
// output, stb_image and QImage, side by side in one run. Makes its own
// pictures; prints the ratios the reader is held to.
#include "bmp/BmpReader.h"

#include "bmp_writer.h"
#include "pictures.h"

#include <QImage>
#include <benchmark/benchmark.h>
#include <stb/stb_image.h>

#include <malloc.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <unistd.h>

namespace {

constexpr int Side = 4096;

std::string folder;

std::string PicturePath(const std::string& name) { return folder + "/" + name + ".bmp"; }


void Write(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

void Memcpy(benchmark::State& state)
{
    std::vector<std::uint8_t> from(static_cast<size_t>(Side) * Side * 3, 1), to(from.size());
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size());
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
}

void Ours(benchmark::State& state, const std::string& name)
{
    for (auto _ : state) {
        bmp::Picture picture = bmp::DecodeFile(PicturePath(name));
        benchmark::DoNotOptimize(picture.Pixels.data());
    }
}

void Stb(benchmark::State& state, const std::string& name)
{
    for (auto _ : state) {
        int width, height, channels;
        stbi_uc* pixels = stbi_load(PicturePath(name).c_str(), &width, &height, &channels, 3);
        benchmark::DoNotOptimize(pixels);
        stbi_image_free(pixels);
    }
}

void WithQImage(benchmark::State& state, const std::string& name)
{
    for (auto _ : state) {
        QImage image(QString::fromStdString(PicturePath(name)));
        image = std::move(image).convertToFormat(QImage::Format_RGB888);
        benchmark::DoNotOptimize(image.constBits());
    }
}

// Keeps each benchmark's mean real time for the ratios at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> seconds;
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration)
                seconds[run.benchmark_name()] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
};

} // namespace

int main(int argc, char** argv)
{
    // On the VMs this runs on, a page the process has never touched costs
    // about 15 us to fault in (freed memory goes back to the host), which
    // would swamp every reader's own work. Freed memory is kept in the
    // process instead, for all readers alike.
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    mallopt(M_TRIM_THRESHOLD, -1);
    char pattern[] = "/tmp/greeting-bench-XXXXXX";
    folder = mkdtemp(pattern);
    const auto rgb = MakeBenchPicture(Side);
    using bmpwriter::Variant;
    Write(PicturePath("rgb24"), bmpwriter::Encode(Side, Side, rgb, Variant::Rgb24));
    Write(PicturePath("pal8"), bmpwriter::Encode(Side, Side, rgb, Variant::Pal8));
    Write(PicturePath("rle8"), bmpwriter::Encode(Side, Side, rgb, Variant::Rle8));

    benchmark::RegisterBenchmark("memcpy/48MiB", Memcpy)->Unit(benchmark::kMillisecond);
    for (const std::string name : {"rgb24", "pal8", "rle8"}) {
        benchmark::RegisterBenchmark(("ours/" + name).c_str(), Ours, name)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("qimage/" + name).c_str(), WithQImage, name)->Unit(benchmark::kMillisecond);
    }
    benchmark::RegisterBenchmark("stb/rgb24", Stb, std::string("rgb24"))->Unit(benchmark::kMillisecond);

    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    auto& t = reporter.seconds;
    const auto ratio = [&](const char* what, const std::string& a, const std::string& b, double goal, bool atMost) {
        if (!t.count(a) || !t.count(b))
            return;
        const double value = t[a] / t[b];
        std::printf("%-44s %6.2f  (goal: %s %.2f)  %s\n", what, value, atMost ? "at most" : "at least", goal,
                    (atMost ? value <= goal : value >= goal) ? "met" : "NOT MET");
    };
    std::printf("\nRatios for a %d x %d picture:\n", Side, Side);
    ratio("ours rgb24 / memcpy of the output", "ours/rgb24", "memcpy/48MiB", 2.5, true);
    ratio("stb_image rgb24 / ours rgb24", "stb/rgb24", "ours/rgb24", 4, false);
    ratio("QImage pal8 / ours pal8", "qimage/pal8", "ours/pal8", 2, false);
    ratio("QImage rle8 / ours rle8", "qimage/rle8", "ours/rle8", 2, false);
    for (const char* name : {"rgb24", "pal8", "rle8"})
        unlink(PicturePath(name).c_str());
    rmdir(folder.c_str());
    return 0;
}
