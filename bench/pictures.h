#pragma once
// The benchmarks' test picture: side x side RGB with long runs (RLE8 has
// something to do) and 200 colours.
#include <cstdint>
#include <vector>

inline std::vector<std::uint8_t> MakeBenchPicture(int side)
{
    std::vector<std::uint8_t> rgb(static_cast<size_t>(side) * side * 3);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const int band = ((x / 37) * 7 + (y / 23) * 3) % 200;
            std::uint8_t* p = &rgb[(static_cast<size_t>(y) * side + x) * 3];
            p[0] = static_cast<std::uint8_t>(band);
            p[1] = static_cast<std::uint8_t>(255 - band);
            p[2] = static_cast<std::uint8_t>(band * 5);
        }
    return rgb;
}
