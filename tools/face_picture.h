#pragma once
// A photo made into one face's picture: its largest centred square, laid on
// white where it is transparent, scaled to size x size, and turned or
// mirrored for the face it goes on, so that the cube shows it the right way
// round from outside. greeting-pictures, the default pictures and the maker
// page (built to WebAssembly) all go through here.
#include <cstdint>
#include <span>
#include <vector>

namespace facepicture {

constexpr int Faces = 6;

// How the cube's texture coordinates lay a picture on face `face` (1 to
// 6), and so what a picture for it must be given first: mirrored left to
// right, top to bottom, or both (turned by 180 degrees).
struct TTurn {
    bool MirrorLeftRight = false, MirrorTopBottom = false;
};
TTurn TurnFor(int face);

// Pixels with straight (not premultiplied) alpha, rows from the top.
struct TPhoto {
    int Width = 0, Height = 0;
    const std::uint8_t* Rgba = nullptr; // Width x Height x 4 bytes
};

// The photo's largest centred square on white, scaled to size x size: RGB
// bytes, rows from the top, no padding; not yet turned for a face.
std::vector<std::uint8_t> SquareOf(const TPhoto& photo, int size);

// The face picture: SquareOf turned for the face.
std::vector<std::uint8_t> FromPhoto(const TPhoto& photo, int face, int size);

// A square RGB picture (rows from the top) turned for its face in place.
void TurnForFace(std::span<std::uint8_t> rgb, int size, int face);

} // namespace facepicture
