/*
 * Finds the box around all that differs from the frame's top-left pixel, then fills the card by
 * looking each of its pixels up in the frame, shifted but never scaled.
 */
#include "preview_card.h"

#include <algorithm>
#include <cstdlib>

namespace previewcard {

std::vector<std::uint8_t> Compose(const std::uint8_t* frame, int channels, int side, int width, int height)
{
    const auto at = [&](int x, int y) { return frame + (static_cast<std::size_t>(y) * side + x) * channels; };
    const std::uint8_t* sky = at(0, 0); // the cube never reaches the view box's corners
    // The differences are summed: 2 off in each channel (6) is still sky, 7 off in one is not.
    const auto isSky = [&](const std::uint8_t* p) {
        return std::abs(p[0] - sky[0]) + std::abs(p[1] - sky[1]) + std::abs(p[2] - sky[2]) <= 6;
    };
    int left = side, top = side, right = -1, bottom = -1;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            if (!isSky(at(x, y))) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = y;
            }
    // No pixel differed from the sky, so the whole frame serves as the box.
    if (right < 0)
        left = top = 0, right = bottom = side - 1;
    // Where the frame's top-left corner goes on the card.
    const int offsetX = width / 2 - (left + right + 1) / 2, offsetY = height / 2 - (top + bottom + 1) / 2;
    std::vector<std::uint8_t> card(static_cast<std::size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // On a 1200 wide card, a box over columns 300 to 699 gives offsetX 600 - 500 = 100:
            // card column 100 shows frame column 0, column 99 sky.
            const int fx = x - offsetX, fy = y - offsetY;
            const std::uint8_t* p = fx >= 0 && fy >= 0 && fx < side && fy < side ? at(fx, fy) : sky;
            std::copy(p, p + 3, &card[(static_cast<std::size_t>(y) * width + x) * 3]);
        }
    return card;
}

} // namespace previewcard
