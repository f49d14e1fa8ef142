/*
 * Turns PPM bytes into a tightly packed RGB buffer, cuts rectangles out of it and compares single
 * pixels with expected colours. ParsePpm and Crop give an Image of zero size when there is nothing
 * to return, so the size has to be looked at before At is called. The pointer from At is what Near
 * and IsSky take.
 */
#pragma once
// Pictures the tests look at: screenshots, and the suite's expected pixels,
// as binary PPM (P6, 8 bits).
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace desktop {

struct Rect {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const Rect&) const = default;
};
inline std::ostream& operator<<(std::ostream& out, const Rect& rect)
{
    return out << rect.x << "," << rect.y << " " << rect.width << "x" << rect.height;
}

struct Image {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgb;
    // Unchecked: x and y must lie inside the image. In one 4 pixels wide, (1, 2) starts at byte (2
    // * 4 + 1) * 3 = 27.
    const std::uint8_t* At(int x, int y) const { return &rgb[(static_cast<size_t>(y) * width + x) * 3]; }
};

// A binary PPM as an image; empty when it is not one.
inline Image ParsePpm(const std::string& ppm)
{
    std::istringstream header(ppm);
    std::string magic;
    int width = 0, height = 0, maximum = 0;
    header >> magic >> width >> height >> maximum;
    if (magic != "P6" || maximum != 255 || width <= 0 || height <= 0)
        return {};
    const size_t offset = static_cast<size_t>(header.tellg()) + 1;
    const size_t size = static_cast<size_t>(width) * height * 3;
    if (ppm.size() < offset + size)
        return {};
    Image image{width, height, {}};
    image.rgb.assign(ppm.begin() + std::ptrdiff_t(offset), ppm.begin() + std::ptrdiff_t(offset + size));
    return image;
}

inline Image Crop(const Image& image, const Rect& area)
{
    const int left = std::max(area.x, 0), top = std::max(area.y, 0);
    Image cropped;
    cropped.width = std::min(area.width, image.width - left);
    cropped.height = std::min(area.height, image.height - top);
    // Zero or negative when the area starts past an edge: left 100 in an image 80 wide gives at
    // most -20.
    if (cropped.width <= 0 || cropped.height <= 0)
        return {};
    cropped.rgb.resize(static_cast<size_t>(cropped.width) * cropped.height * 3);
    for (int y = 0; y < cropped.height; ++y)
        std::memcpy(&cropped.rgb[static_cast<size_t>(y) * cropped.width * 3], image.At(left, top + y),
                    size_t(cropped.width) * 3);
    return cropped;
}

inline bool Near(const std::uint8_t* pixel, int red, int green, int blue, int tolerance)
{
    return std::abs(pixel[0] - red) <= tolerance && std::abs(pixel[1] - green) <= tolerance &&
           std::abs(pixel[2] - blue) <= tolerance;
}

// The sky-blue clear colour of the greeting: 0.5, 0.7 and 0.9 of 255,
// within one step either side.
inline bool IsSky(const std::uint8_t* pixel)
{
    // Scaled up to stay in whole numbers: half of 255 is 127.5, so red passes at 127 and 128 (254
    // and 256 against 255), not at 126 (252).
    return std::abs(pixel[0] * 2 - 255) <= 2 && std::abs(pixel[1] * 10 - 1785) <= 10 &&
           std::abs(pixel[2] * 10 - 2295) <= 10;
}

} // namespace desktop
