#pragma once
// The still a link to the greeting previews with (a messenger's or a
// forum's card, 1200 x 630 as Open Graph has it): the cube where three
// faces show, undistorted (drawn into a square client area), centred on a
// card of the sky's colour. greeting-record makes it for the web page, the
// maker page for the pages it makes.
#include <cstdint>
#include <vector>

namespace previewcard {

// The ticks before the frame: half-way from face 4 to face 5, faces 3, 4
// and 5 showing.
constexpr int Tick = 15;

// The square client area's side for a card `height` high: the cube at that
// tick then fills three quarters of the card's height.
constexpr int SideFor(int height) { return height * 100 / 63; }

// The card, RGB rows from the top: `frame` (side x side pixels of
// `channels` bytes, rows from the top) moved so that the cube, all that is
// not the sky's colour (the frame's corner), sits in the card's middle.
std::vector<std::uint8_t> Compose(const std::uint8_t* frame, int channels, int side, int width, int height);

} // namespace previewcard
