#pragma once
// What the benchmarks that run whole programs share: medians and goals, the
// large pictures, and the time from a program's start to its first frame on
// the screen.
#include "greeting_run.h"
#include "bmp_writer.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace bench {

using namespace desktop;
using Clock = std::chrono::steady_clock;

inline double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

inline void Ratio(const char* what, double value, double goal)
{
    std::printf("%-58s %6.3f  (goal: at most %.2f)  %s\n", what, value, goal, value <= goal ? "met" : "NOT MET");
    std::fflush(stdout);
}

// Six side x side 24-bit pictures.
inline std::string LargePictureFolder(int side)
{
    const std::string folder = TemporaryFolder();
    std::filesystem::create_directories(folder + "/images");
    for (int face = 1; face <= 6; ++face) {
        std::vector<std::uint8_t> rgb(static_cast<size_t>(side) * side * 3);
        for (size_t i = 0; i < rgb.size(); ++i)
            rgb[i] = static_cast<std::uint8_t>((i * 7 + face * 31) >> 3);
        bmpwriter::Save(folder + "/images/" + std::to_string(face) + ".bmp",
                        bmpwriter::Encode(side, side, rgb, bmpwriter::Variant::Rgb24));
    }
    return folder;
}

// Whether the screen shows the sky-blue clear colour at (x, y).
inline bool SkyAt(xcb_connection_t* connection, xcb_window_t root, int x, int y)
{
    auto* reply = xcb_get_image_reply(connection,
                                      xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, root, x, y, 1, 1, ~0u), nullptr);
    if (!reply)
        return false;
    std::uint32_t pixel = 0;
    std::memcpy(&pixel, xcb_get_image_data(reply), std::min<int>(4, xcb_get_image_data_length(reply)));
    std::free(reply);
    const std::uint8_t rgb[3] = {std::uint8_t(pixel >> 16), std::uint8_t(pixel >> 8), std::uint8_t(pixel)};
    return IsSky(rgb);
}

// Seconds from the start of the program `start` starts to its first frame
// on the screen, watched at (x, y), a point of the client area that is sky
// blue in every frame; the program is ended then.
inline double SecondsToFirstFrame(const Display& display, const std::function<std::unique_ptr<Process>()>& start, int x,
                                  int y)
{
    xcb_connection_t* connection = xcb_connect(display.Name().c_str(), nullptr);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    while (SkyAt(connection, root, x, y))
        std::this_thread::sleep_for(10ms); // the last window is still going
    const auto begin = Clock::now();
    std::unique_ptr<Process> process = start();
    while (!SkyAt(connection, root, x, y) && Clock::now() - begin < 60s)
        std::this_thread::sleep_for(1ms);
    const double seconds = std::chrono::duration<double>(Clock::now() - begin).count();
    process->Kill();
    xcb_disconnect(connection);
    return seconds;
}

} // namespace bench
