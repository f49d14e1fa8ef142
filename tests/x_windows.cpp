/*
 * Asks command-line X tools, run through Display::Run, about a display's windows and parses the
 * text or picture they print. Name searches yield window ids, which the caller passes on to the
 * property, geometry and screenshot functions. Geometry feeds the screenshots: the whole root
 * window is grabbed and then cropped to the client rectangle. Nothing is kept between calls, so
 * each answer describes the display at that moment.
 */
#include "x_windows.h"

#include <cstdio>
#include <sstream>

namespace desktop {

namespace {

// atoi skips the blanks after the label and stops at the first character that is not part of the
// number. A missing label gives -1, so failed output yields a negative width, which Screenshot
// checks for.
int NumberAfter(const std::string& text, const std::string& label)
{
    const auto at = text.find(label);
    return at == std::string::npos ? -1 : std::atoi(text.c_str() + at + label.size());
}

std::vector<std::string> Ids(const std::string& listed)
{
    std::istringstream lines(listed);
    std::vector<std::string> ids;
    // Extraction splits on any whitespace, so empty output gives an empty list, not one empty id.
    for (std::string id; lines >> id;)
        ids.push_back(id);
    return ids;
}

std::string FirstVisibleWindow(const Display& display, const std::string& namePattern)
{
    const auto ids = Ids(display.Run({"xdotool", "search", "--onlyvisible", "--name", namePattern}).output);
    return ids.empty() ? "" : ids.front();
}

} // namespace

std::vector<std::string> FindWindows(const Display& display, const std::string& namePattern)
{
    return Ids(display.Run({"xdotool", "search", "--name", namePattern}).output);
}

bool WindowExists(const Display& display, const std::string& namePattern)
{
    return !FirstVisibleWindow(display, namePattern).empty();
}

std::string WaitForWindow(const Display& display, const std::string& namePattern, Duration timeout)
{
    std::string id;
    // Each try overwrites id, so after a timeout it holds the last search's empty result.
    Eventually([&] { return !(id = FirstVisibleWindow(display, namePattern)).empty(); }, timeout);
    return id;
}

std::string Property(const Display& display, const std::string& window, const std::string& atom)
{
    return display.Run({"xprop", "-id", window, atom}).output;
}

Rect ClientGeometry(const Display& display, const std::string& window)
{
    const std::string info = display.Run({"xwininfo", "-id", window}).output;
    return {NumberAfter(info, "Absolute upper-left X:"), NumberAfter(info, "Absolute upper-left Y:"),
            NumberAfter(info, "Width:"), NumberAfter(info, "Height:")};
}

Rect FrameGeometry(const Display& display, const std::string& window)
{
    Rect frame = ClientGeometry(display, window);
    const std::string extents = Property(display, window, "_NET_FRAME_EXTENTS");
    int left = 0, right = 0, top = 0, bottom = 0;
    // Without the property there is no '=' in the output, the extents stay zero and the frame
    // equals the client area.
    const auto equals = extents.find('=');
    if (equals != std::string::npos)
        std::sscanf(extents.c_str() + equals + 1, " %d, %d, %d, %d", &left, &right, &top, &bottom);
    // The property's order is left, right, top, bottom. A client at 100,100 of 380 x 324 with
    // extents 5, 5, 30, 5 gives a frame at 95,70 of 390 x 359.
    frame.x -= left;
    frame.y -= top;
    frame.width += left + right;
    frame.height += top + bottom;
    return frame;
}

Image ScreenOf(const Display& display)
{
    return ParsePpm(display.Run({"import", "-window", "root", "-depth", "8", "ppm:-"}).output);
}

Image Screenshot(const Display& display, const std::string& window)
{
    const Rect client = ClientGeometry(display, window);
    if (client.width <= 0)
        return {};
    // Cropping the root picture shows what is really on screen, including anything lying over the
    // window.
    return Crop(ScreenOf(display), client);
}

Image SteadyScreenshot(const Display& display, const std::string& window, Duration timeout)
{
    Image last = Screenshot(display, window);
    Eventually(
        [&] {
            Image next = Screenshot(display, window);
            // An empty grab never counts as steady, even after another empty one. The comparison
            // must precede the move, which replaces the older picture.
            const bool same = !next.rgb.empty() && next.rgb == last.rgb;
            last = std::move(next);
            return same;
        },
        timeout);
    // After a timeout this is the latest grab, which may still have been changing.
    return last;
}

} // namespace desktop
