// Makes the greeting's six default pictures: 256 x 256, a festive
// background with the face's number drawn large, and a fir tree in the
// top-left corner so that the picture's way round can be seen. Each is
// turned for its face as a photo is (face_picture.h), so that the cube shows
// the numbers the right way round, and written in a different BMP variant
// the greeting reads.
//
//   make-pictures OUTPUT_FOLDER   writes OUTPUT_FOLDER/1.bmp ... 6.bmp
#include "bmp_writer.h"
#include "face_picture.h"

#include <array>
#include <cstdio>
#include <string>

namespace {

constexpr int Size = 256;

struct Rgb {
    std::uint8_t r, g, b;
};

// 5 x 7 glyphs of the digits 1 to 6, top row first.
constexpr std::array<std::array<const char*, 7>, 6> Digits = {{
    {"..#..", ".##..", "..#..", "..#..", "..#..", "..#..", ".###."},
    {".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####"},
    {"####.", "....#", "....#", ".###.", "....#", "....#", "####."},
    {"...#.", "..##.", ".#.#.", "#..#.", "#####", "...#.", "...#."},
    {"#####", "#....", "####.", "....#", "....#", "#...#", ".###."},
    {"..##.", ".#...", "#....", "####.", "#...#", "#...#", ".###."},
}};

constexpr std::array<Rgb, 6> Backgrounds = {{
    {178, 34, 34},  // deep red
    {0, 100, 60},   // fir green
    {25, 45, 120},  // night blue
    {120, 40, 130}, // plum
    {200, 110, 0},  // amber
    {0, 110, 130},  // teal
}};

constexpr Rgb White{255, 255, 255}, Gold{255, 200, 40}, Shadow{30, 20, 20}, Tree{20, 140, 50},
    Trunk{110, 60, 20}, Frame{240, 240, 220};

struct Canvas {
    std::vector<std::uint8_t> rgb = std::vector<std::uint8_t>(Size * Size * 3);
    void Set(int x, int y, Rgb c)
    {
        if (x < 0 || y < 0 || x >= Size || y >= Size)
            return;
        std::uint8_t* p = &rgb[(y * Size + x) * 3];
        p[0] = c.r;
        p[1] = c.g;
        p[2] = c.b;
    }
    void Fill(int x0, int y0, int w, int h, Rgb c)
    {
        for (int y = y0; y < y0 + h; ++y)
            for (int x = x0; x < x0 + w; ++x)
                Set(x, y, c);
    }
};

Canvas Draw(int number)
{
    Canvas canvas;
    const Rgb background = Backgrounds[number - 1];
    canvas.Fill(0, 0, Size, Size, background);
    canvas.Fill(0, 0, Size, 6, Frame);
    canvas.Fill(0, Size - 6, Size, 6, Frame);
    canvas.Fill(0, 0, 6, Size, Frame);
    canvas.Fill(Size - 6, 0, 6, Size, Frame);

    // Snowflakes: a fixed scatter of small crosses.
    unsigned seed = 2012u + static_cast<unsigned>(number);
    for (int flake = 0; flake < 40; ++flake) {
        seed = seed * 1103515245u + 12345u;
        const int x = 12 + static_cast<int>((seed >> 8) % (Size - 24));
        seed = seed * 1103515245u + 12345u;
        const int y = 12 + static_cast<int>((seed >> 8) % (Size - 24));
        canvas.Fill(x - 2, y, 5, 1, White);
        canvas.Fill(x, y - 2, 1, 5, White);
    }

    // A fir tree with a gold star in the top-left corner.
    for (int row = 0; row < 48; ++row) {
        const int half = 2 + (row % 16) + row / 4;
        canvas.Fill(44 - half / 2, 20 + row, half, 1, Tree);
    }
    canvas.Fill(40, 68, 8, 10, Trunk);
    canvas.Fill(40, 12, 8, 8, Gold);

    // The number, 24 pixels a dot, with a shadow.
    const auto& glyph = Digits[number - 1];
    constexpr int Dot = 24, Left = (Size - 5 * Dot) / 2 + 20, Top = (Size - 7 * Dot) / 2 + 10;
    for (const auto& [offset, colour] : {std::pair{6, Shadow}, std::pair{0, Gold}})
        for (int gy = 0; gy < 7; ++gy)
            for (int gx = 0; gx < 5; ++gx)
                if (glyph[gy][gx] == '#')
                    canvas.Fill(Left + gx * Dot + offset, Top + gy * Dot + offset, Dot, Dot, colour);
    return canvas;
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_FOLDER\n", argv[0]);
        return 2;
    }
    using bmpwriter::Variant;
    const Variant variants[6] = {Variant::Rgb24, Variant::Pal8, Variant::Rle8,
                                 Variant::Pal4,  Variant::BitFields32, Variant::Rgb24TopDown};
    for (int number = 1; number <= 6; ++number) {
        Canvas canvas = Draw(number);
        facepicture::TurnForFace(canvas.rgb, Size, number);
        const auto file = bmpwriter::Encode(Size, Size, canvas.rgb, variants[number - 1]);
        const std::string path = std::string(argv[1]) + "/" + std::to_string(number) + ".bmp";
        if (!bmpwriter::Save(path, file)) {
            std::fprintf(stderr, "%s: cannot write %s\n", argv[0], path.c_str());
            return 1;
        }
    }
    return 0;
}
