#pragma once
// The greeting's cube as the tests look at it: six pictures of distinct
// colours, where each face's picture shows on the screen after the cube has
// turned, and the check that it does.
#include "image.h"
#include "test_support.h"

#include "bmp_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>

namespace desktop {

using testsupport::TemporaryFolder;
using testsupport::WriteFile;

struct Colour {
    int r, g, b;
};
constexpr Colour Black{0, 0, 0}, White{255, 255, 255};
// Face k's picture: this colour, with its top-left quarter black.
constexpr std::array<Colour, 6> FaceColours = {{
    {255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}, {255, 0, 255}, {0, 255, 255}}};

// 10 x 10 unless told: rows of 30 bytes, not a multiple of 4, so that an
// upload with GL's default row alignment would show skewed pictures.
inline void WritePicture(const std::string& path, Colour colour, int width = 10, int height = 10)
{
    std::vector<std::uint8_t> rgb;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const Colour c = x < width / 2 && y < height / 2 ? Black : colour;
            rgb.insert(rgb.end(), {std::uint8_t(c.r), std::uint8_t(c.g), std::uint8_t(c.b)});
        }
    const auto file = bmpwriter::Encode(width, height, rgb, bmpwriter::Variant::Rgb24);
    WriteFile(path, file);
}

// A folder with the six coloured pictures; `missing` is left out and
// `empty` is an empty file (0 for none).
inline std::string PictureFolder(int missing = 0, int empty = 0)
{
    const std::string folder = TemporaryFolder();
    std::filesystem::create_directories(folder + "/images");
    for (int face = 1; face <= 6; ++face) {
        const std::string path = folder + "/images/" + std::to_string(face) + ".bmp";
        if (face == empty)
            std::ofstream{path};
        else if (face != missing)
            WritePicture(path, FaceColours[face - 1]);
    }
    return folder;
}

// Where the cube's faces are: texture corner (s, t) of each face in model
// space, as the faces are laid out on the cube.
struct Vec {
    double x, y, z;
};
constexpr std::array<std::array<Vec, 4>, 6> FaceCorners = {{
    // vertices with (s, t) = (1,0), (1,1), (0,1), (0,0)
    {{{-0.5, -0.5, 0}, {-0.5, 0.5, 0}, {0.5, 0.5, 0}, {0.5, -0.5, 0}}},
    {{{-0.5, -0.5, 0}, {-0.5, -0.5, 1}, {0.5, -0.5, 1}, {0.5, -0.5, 0}}},
    {{{-0.5, -0.5, 1}, {-0.5, 0.5, 1}, {-0.5, 0.5, 0}, {-0.5, -0.5, 0}}},
    {{{-0.5, -0.5, 1}, {-0.5, 0.5, 1}, {0.5, 0.5, 1}, {0.5, -0.5, 1}}},
    {{{-0.5, 0.5, 1}, {0.5, 0.5, 1}, {0.5, 0.5, 0}, {-0.5, 0.5, 0}}},
    {{{0.5, 0.5, 1}, {0.5, -0.5, 1}, {0.5, -0.5, 0}, {0.5, 0.5, 0}}},
}};
constexpr std::array<Vec, 6> OutwardNormals = {{{0, 0, -1}, {0, -1, 0}, {-1, 0, 0}, {0, 0, 1}, {0, 1, 0}, {1, 0, 0}}};

// Turned about Z by `degrees`, then about Y by the same.
inline Vec Turn(Vec v, double degrees)
{
    const double a = degrees * M_PI / 180, c = std::cos(a), s = std::sin(a);
    const Vec z{v.x * c - v.y * s, v.x * s + v.y * c, v.z};
    return {z.x * c + z.z * s, z.y, -z.x * s + z.z * c};
}

// The point of face k's picture at texture coordinate (s, t).
inline Vec PointOnFace(int face, double s, double t)
{
    const auto& v = FaceCorners[face - 1];
    // Bilinear over the corners (s,t) = (1,0) v0, (1,1) v1, (0,1) v2, (0,0) v3.
    const auto mix = [&](double Vec::*axis) {
        return s * (1 - t) * (v[0].*axis) + s * t * (v[1].*axis) + (1 - s) * t * (v[2].*axis) +
               (1 - s) * (1 - t) * (v[3].*axis);
    };
    return {mix(&Vec::x), mix(&Vec::y), mix(&Vec::z)};
}

inline const std::uint8_t* PixelAt(const Image& image, Vec onScreen)
{
    const int x = static_cast<int>((onScreen.x / 1.5 + 1) / 2 * image.width);
    const int y = static_cast<int>((1 - onScreen.y / 1.5) / 2 * image.height);
    return image.At(std::clamp(x, 0, image.width - 1), std::clamp(y, 0, image.height - 1));
}

// Every face turned towards the viewer in `image`, after the cube has turned
// by `degrees`: its picture's top-left quarter is black and the rest shows
// `expected(face)`; `mustSee` faces are seen.
template <class Expected>
void ExpectFacesIn(const Image& image, double degrees, Expected expected, int mustSee)
{
    int seen = 0;
    for (int face = 1; face <= 6; ++face) {
        if (Turn(OutwardNormals[face - 1], degrees).z < 0.35)
            continue; // turned away, or too much edge-on to sample
        ++seen;
        const Colour want = expected(face);
        const Colour marker = want.r == White.r && want.g == White.g && want.b == White.b ? White : Black;
        const std::uint8_t* quarter = PixelAt(image, Turn(PointOnFace(face, 0.25, 0.25), degrees));
        const std::uint8_t* rest = PixelAt(image, Turn(PointOnFace(face, 0.75, 0.75), degrees));
        EXPECT_TRUE(Near(quarter, marker.r, marker.g, marker.b, 8))
            << "face " << face << " at " << degrees << " degrees, top-left quarter: " << int(quarter[0]) << ","
            << int(quarter[1]) << "," << int(quarter[2]);
        EXPECT_TRUE(Near(rest, want.r, want.g, want.b, 8))
            << "face " << face << " at " << degrees << " degrees: " << int(rest[0]) << "," << int(rest[1]) << ","
            << int(rest[2]);
    }
    EXPECT_EQ(seen, mustSee);
}

inline Colour Coloured(int face) { return FaceColours[face - 1]; }

} // namespace desktop
