// Writes one turn of the greeting's frames, as greeting-record renders
// them, into a file for record-floor: "W H N MS\n", then N frames of RGB
// rows from the top down. Run in a folder with images/.
#include "record/Recording.h"

#include "Unit1.h"

#include <cstdio>
#include <fstream>

int main(int argc, char* argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: record-frames OUT.frames\n");
        return 2;
    }
    record::TRecording greeting(std::nullopt);
    if (greeting.Refusal()) {
        std::fprintf(stderr, "%s\n", greeting.Refusal()->c_str());
        return 1;
    }
    constexpr int frames = 120;
    std::ofstream out(argv[1], std::ios::binary);
    const auto& first = greeting.Frame();
    out << first.Width << ' ' << first.Height << ' ' << frames << ' ' << greeting.TickMilliseconds() << '\n';
    for (int frame = 0; frame < frames; ++frame) {
        if (frame > 0)
            greeting.Tick();
        out.write(reinterpret_cast<const char*>(greeting.Frame().Rgb.data()), std::streamsize(greeting.Frame().Rgb.size()));
    }
    return out.good() ? 0 : 1;
}
