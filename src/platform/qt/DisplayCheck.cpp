/*
 * Finds out, before Qt starts, whether a display server answers for one of the platform plugins Qt
 * would try. The environment becomes a setting, the setting an ordered list of plugin names, and
 * these are probed in turn until one has no problem. An empty string means success throughout, so
 * the texts of failed probes can simply be joined. The probes are passed in, which keeps the
 * decision apart from sockets and the file system.
 */
#include "DisplayCheck.h"

#include <QDir>
#include <QLibraryInfo>
#include <QStringList>

#include <xcb/xcb.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

std::string Environment(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

// Empty parts are dropped. With "wayland;;xcb" the ends found are 7, 8 and 12: the second part is
// empty and skipped, and the clamp to the text's size moves start to 13, which ends the loop.
std::vector<std::string> Split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::string::size_type start = 0;
    while (start <= text.size()) {
        const auto end = std::min(text.find(separator, start), text.size());
        if (end > start)
            parts.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

bool IsWayland(const std::string& platform) { return platform.rfind("wayland", 0) == 0; }

std::string WaylandName(const TDisplaySetting& setting)
{
    return setting.WaylandDisplay.empty() ? "wayland-0" : setting.WaylandDisplay;
}

std::string ReachX11(const TDisplaySetting& setting)
{
    if (setting.X11Display.empty())
        return "cannot open the display: DISPLAY is not set";
    // xcb_connect returns a connection object even on failure, so the error is asked of that
    // object and it has to be disconnected either way.
    xcb_connection_t* connection = xcb_connect(setting.X11Display.c_str(), nullptr);
    const bool failed = xcb_connection_has_error(connection) != 0;
    xcb_disconnect(connection);
    return failed ? "cannot open the display \"" + setting.X11Display + "\"" : "";
}

// Connects to the compositor's socket the way the Wayland client library
// finds it: WAYLAND_DISPLAY (default wayland-0), below XDG_RUNTIME_DIR
// unless it is an absolute path.
std::string ReachWayland(const TDisplaySetting& setting)
{
    // The client library then uses this already open descriptor instead of a socket name, so there
    // is no path to try.
    if (!Environment("WAYLAND_SOCKET").empty())
        return {};
    const std::string name = WaylandName(setting);
    const std::string runtime = Environment("XDG_RUNTIME_DIR");
    const std::string why = "cannot connect to the Wayland display \"" + name + "\": ";
    if (name.front() != '/' && runtime.empty())
        return why + "XDG_RUNTIME_DIR is not set";
    const std::string path = name.front() == '/' ? name : runtime + "/" + name;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The terminating zero must fit too, hence >=; the copy below takes size + 1 bytes.
    if (path.size() >= sizeof address.sun_path)
        return why + std::strerror(ENAMETOOLONG);
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const bool connected = socket >= 0 && connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    // Saved at once, since close may overwrite errno.
    const int error = errno;
    if (socket >= 0)
        close(socket);
    return connected ? "" : why + std::strerror(error);
}

bool HasWaylandPlugin()
{
    QStringList folders = {QLibraryInfo::path(QLibraryInfo::PluginsPath) + "/platforms"};
    // These folders hold the platform plugins themselves, while those in QT_PLUGIN_PATH are their
    // parents.
    folders += qEnvironmentVariable("QT_QPA_PLATFORM_PLUGIN_PATH").split(':', Qt::SkipEmptyParts);
    for (const QString& folder : qEnvironmentVariable("QT_PLUGIN_PATH").split(':', Qt::SkipEmptyParts))
        folders += folder + "/platforms";
    for (const QString& folder : folders)
        if (!QDir(folder).entryList({"libqwayland-*.so"}, QDir::Files).isEmpty())
            return true;
    return false;
}

} // namespace

std::vector<std::string> PlatformCandidates(const TDisplaySetting& setting)
{
    if (!setting.Platform.empty()) {
        std::vector<std::string> candidates;
        for (const std::string& entry : Split(setting.Platform, ';'))
            candidates.push_back(entry.substr(0, entry.find(':'))); // without the plugin's arguments
        return candidates;
    }
    if (!setting.WaylandDisplay.empty() || setting.SessionType == "wayland")
        return {"wayland", "xcb"};
    return {"xcb"};
}

std::string DisplayProblem(const TDisplaySetting& setting, const TDisplayProbes& probes)
{
    std::string problems;
    for (const std::string& platform : PlatformCandidates(setting)) {
        // A platform that is neither xcb nor Wayland, such as offscreen, is not probed: its
        // problem stays empty and it counts as reachable.
        std::string problem;
        if (platform == "xcb")
            problem = probes.ReachX11(setting);
        else if (IsWayland(platform)) {
            problem = probes.ReachWayland(setting);
            // The plugin matters only once the compositor answers; a failed connection keeps its
            // own reason.
            if (problem.empty() && !probes.HasWaylandPlugin())
                problem = "the Wayland display \"" + WaylandName(setting) +
                          "\" needs Qt's Wayland platform plugin (package qt6-wayland)";
        }
        if (problem.empty())
            return {};
        problems += (problems.empty() ? "" : "; ") + problem;
    }
    return problems;
}

std::string DisplayProblem()
{
    const TDisplaySetting setting{Environment("QT_QPA_PLATFORM"), Environment("DISPLAY"), Environment("WAYLAND_DISPLAY"),
                                  Environment("XDG_SESSION_TYPE")};
    return DisplayProblem(setting, {ReachX11, ReachWayland, HasWaylandPlugin});
}
