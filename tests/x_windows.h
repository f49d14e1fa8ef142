#pragma once
// What the X tools a person's eyes stand in for say of a display's windows:
// xdotool, xprop, xwininfo and ImageMagick's import.
#include "display.h"
#include "image.h"

#include <string>

namespace desktop {

// The first visible window whose name matches, once there is one; empty
// after the timeout.
std::string WaitForWindow(const Display& display, const std::string& namePattern, Duration timeout = 10s);
bool WindowExists(const Display& display, const std::string& namePattern);
// Every window whose name matches, shown or not.
std::vector<std::string> FindWindows(const Display& display, const std::string& namePattern);
std::string Property(const Display& display, const std::string& window, const std::string& atom);
Rect ClientGeometry(const Display& display, const std::string& window);   // absolute position
Rect FrameGeometry(const Display& display, const std::string& window);    // with _NET_FRAME_EXTENTS
Image ScreenOf(const Display& display);                                   // the whole screen
Image Screenshot(const Display& display, const std::string& window);
// A screenshot taken again until it stops changing between two grabs.
Image SteadyScreenshot(const Display& display, const std::string& window, Duration timeout = 5s);

} // namespace desktop
