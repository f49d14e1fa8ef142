#pragma once
// Whether a desktop can be reached before Qt tries: Qt's own message when
// none can ("Reinstalling the application may fix this problem") misleads.
#include <functional>
#include <string>
#include <vector>

struct TDisplaySetting {
    std::string Platform;       // QT_QPA_PLATFORM
    std::string X11Display;     // DISPLAY
    std::string WaylandDisplay; // WAYLAND_DISPLAY
    std::string SessionType;    // XDG_SESSION_TYPE
};

// How the check looks at the machine; the two Reach probes return why not,
// or empty.
struct TDisplayProbes {
    std::function<std::string(const TDisplaySetting&)> ReachX11;
    std::function<std::string(const TDisplaySetting&)> ReachWayland;
    std::function<bool()> HasWaylandPlugin;
};

// The platform plugins Qt tries, in its order.
std::vector<std::string> PlatformCandidates(const TDisplaySetting& setting);

// Empty when one of the candidates can be reached; otherwise one line that
// says why none can.
std::string DisplayProblem(const TDisplaySetting& setting, const TDisplayProbes& probes);

// The same, for this process's environment and machine.
std::string DisplayProblem();
