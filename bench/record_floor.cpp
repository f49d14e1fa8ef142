// The floor greeting-record is measured against: a process that only
// encodes frames it already has (record-frames made them), with the same
// encoder and the same settings, into OUT of the same kind.
//   record-floor FRAMES OUT
#include "record/Encoder.h"

#include <cstdio>
#include <fstream>
#include <vector>

int main(int argc, char* argv[])
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: record-floor FRAMES OUT\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    int width = 0, height = 0, count = 0, milliseconds = 0;
    in >> width >> height >> count >> milliseconds;
    in.get();
    std::vector<std::uint8_t> frames(static_cast<std::size_t>(width) * height * 3 * count);
    in.read(reinterpret_cast<char*>(frames.data()), std::streamsize(frames.size()));
    const auto kind = record::KindOf(argv[2]);
    if (!in || !kind) {
        std::fprintf(stderr, "record-floor: cannot read %s, or %s is of no kind\n", argv[1], argv[2]);
        return 1;
    }
    record::QuietenLibraries();
    record::TEncoder encoder({*kind, width, height, milliseconds}, argv[2]);
    for (int frame = 0; frame < count; ++frame)
        encoder.Add(frames.data() + static_cast<std::size_t>(frame) * width * height * 3);
    encoder.Finish();
    return 0;
}
