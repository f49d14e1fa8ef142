#include "face_picture.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace facepicture {

// The cube lays a picture's right (s) and down (t) directions along these
// axes, with the face's outward side, as its texture coordinates say:
//
//   face  plane     s    t    outward   seen from outside
//   1     z = 0     -x   +y   -z        mirrored
//   2     y = -0.5  -x   +z   -y        as it is (never towards the viewer)
//   3     x = -0.5  +z   +y   -x        mirrored
//   4     z = 1     -x   +y   +z        turned by 180 degrees at the start
//   5     y = 0.5   +z   +x   +y        mirrored
//   6     x = 0.5   +z   -y   +x        mirrored
//
// A face is mirrored where s x t points outwards. The cube turns by the same
// angle a about Y and about Z; each face is turned upright for the moment
// it is first seen best: face 4 at a = 0 (the first frame), face 5 at 90
// and face 1 at 180 (square on), face 3 at 45 and face 6 at 135 (the
// nearest they come, half-way). Then face 1 shows its picture mirrored left
// to right, faces 3, 5 and 6 upside down and mirrored, face 4 turned by 180
// degrees; face 2 only ever turns its back to the viewer.
TTurn TurnFor(int face)
{
    switch (face) {
    case 1: return {true, false};
    case 3: case 5: case 6: return {false, true};
    case 4: return {true, true};
    default: return {false, false};
    }
}

void TurnForFace(std::span<std::uint8_t> rgb, int size, int face)
{
    const TTurn turn = TurnFor(face);
    const auto pixel = [&](int x, int y) { return rgb.begin() + (static_cast<std::ptrdiff_t>(y) * size + x) * 3; };
    if (turn.MirrorTopBottom)
        for (int y = 0; y < size / 2; ++y)
            std::swap_ranges(pixel(0, y), pixel(0, y + 1), pixel(0, size - 1 - y));
    if (turn.MirrorLeftRight)
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size / 2; ++x)
                std::swap_ranges(pixel(x, y), pixel(x + 1, y), pixel(size - 1 - x, y));
}

namespace {

// The input pixels that make one output pixel, with their weights.
struct TTaps {
    int First = 0;
    std::vector<float> Weights;
};

// A tent filter as wide as an input pixel when enlarging and as an output
// pixel when reducing, so that every input pixel counts and none twice.
std::vector<TTaps> TapsFor(int from, int length, int to)
{
    const double scale = double(length) / to;
    const double radius = std::max(1.0, scale);
    std::vector<TTaps> taps(to);
    for (int o = 0; o < to; ++o) {
        const double centre = (o + 0.5) * scale - 0.5;
        const int low = std::max(0, static_cast<int>(std::ceil(centre - radius)));
        const int high = std::min(length - 1, static_cast<int>(std::floor(centre + radius)));
        TTaps& tap = taps[o];
        tap.First = from + low;
        double sum = 0;
        for (int i = low; i <= high; ++i) {
            const double weight = std::max(0.0, 1.0 - std::abs(i - centre) / radius);
            tap.Weights.push_back(static_cast<float>(weight));
            sum += weight;
        }
        if (sum <= 0) { // only where the nearest pixel lies exactly on the tent's edge
            tap.First = from + std::clamp(static_cast<int>(std::lround(centre)), 0, length - 1);
            tap.Weights = {1.0f};
            sum = 1;
        }
        for (float& weight : tap.Weights)
            weight = static_cast<float>(weight / sum);
    }
    return taps;
}

std::uint8_t Byte(float value) { return static_cast<std::uint8_t>(std::clamp(std::lround(value), 0L, 255L)); }

} // namespace

std::vector<std::uint8_t> SquareOf(const TPhoto& photo, int size)
{
    if (photo.Width < 1 || photo.Height < 1 || !photo.Rgba || size < 1)
        throw std::invalid_argument("a face picture needs a photo and a size");
    const int side = std::min(photo.Width, photo.Height);
    const int left = (photo.Width - side) / 2, top = (photo.Height - side) / 2;
    const auto across = TapsFor(left, side, size), down = TapsFor(top, side, size);

    // Each output row from the input rows under its tent, each of those laid
    // on white and scaled across once, kept while later rows need it.
    std::size_t window = 1;
    for (const TTaps& tap : down)
        window = std::max(window, tap.Weights.size());
    std::vector<float> scaledRows(window * size * 3);
    std::vector<int> rowIn(window, -1); // which input row each slot holds
    std::vector<float> onWhite(static_cast<std::size_t>(side) * 3);
    const auto scaledRow = [&](int y) -> const float* {
        float* out = &scaledRows[(y % window) * size * 3];
        if (rowIn[y % window] == y)
            return out;
        rowIn[y % window] = y;
        const std::uint8_t* in = photo.Rgba + (static_cast<std::size_t>(y) * photo.Width + left) * 4;
        for (int x = 0; x < side; ++x, in += 4)
            for (int c = 0; c < 3; ++c)
                onWhite[x * 3 + c] = (in[c] * in[3] + 255.0f * (255 - in[3])) / 255.0f;
        for (int o = 0; o < size; ++o)
            for (int c = 0; c < 3; ++c) {
                float sum = 0;
                for (std::size_t i = 0; i < across[o].Weights.size(); ++i)
                    sum += across[o].Weights[i] * onWhite[(across[o].First - left + i) * 3 + c];
                out[o * 3 + c] = sum;
            }
        return out;
    };
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(size) * size * 3);
    std::vector<const float*> under(window);
    for (int o = 0; o < size; ++o) {
        const TTaps& tap = down[o];
        for (std::size_t i = 0; i < tap.Weights.size(); ++i)
            under[i] = scaledRow(tap.First + static_cast<int>(i));
        std::uint8_t* out = &rgb[static_cast<std::size_t>(o) * size * 3];
        for (int x = 0; x < size * 3; ++x) {
            float sum = 0;
            for (std::size_t i = 0; i < tap.Weights.size(); ++i)
                sum += tap.Weights[i] * under[i][x];
            out[x] = Byte(sum);
        }
    }
    return rgb;
}

std::vector<std::uint8_t> FromPhoto(const TPhoto& photo, int face, int size)
{
    std::vector<std::uint8_t> rgb = SquareOf(photo, size);
    TurnForFace(rgb, size, face);
    return rgb;
}

} // namespace facepicture
