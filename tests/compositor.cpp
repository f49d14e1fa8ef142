#include "compositor.h"

#include "x_windows.h"

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>

namespace desktop {

namespace {
// sway refuses to run as root; there it runs as nobody, in a runtime folder
// of nobody's that root can still reach.
constexpr uid_t Nobody = 65534;
}

Compositor::Compositor(Kind kind) : kind(kind)
{
    runtimeFolder = TemporaryFolder();
    const bool asNobody = kind == Kind::Sway && getuid() == 0;
    if (asNobody && chown(runtimeFolder.c_str(), Nobody, Nobody) != 0)
        throw std::runtime_error("cannot hand the runtime folder to nobody");
    if (kind == Kind::Weston) {
        host = std::make_unique<Display>(false);
        socket = "greeting-weston";
    } else {
        WriteFile(runtimeFolder + "/config", "output HEADLESS-1 resolution 1024x768\nxwayland disable\n");
    }

    SpawnOptions options{.env = {{"XDG_RUNTIME_DIR", runtimeFolder}, {"WAYLAND_DISPLAY", "\x01"}}};
    std::vector<std::string> args;
    if (kind == Kind::Weston) {
        options.env["DISPLAY"] = host->Name();
        args = {"weston", "--backend=x11-backend.so", "--use-pixman", "--width=1200", "--height=900", "--idle-time=0",
                "--socket=" + socket};
    } else {
        options.env.insert({{"DISPLAY", "\x01"}, {"HOME", runtimeFolder}, {"WLR_BACKENDS", "headless"},
                            {"WLR_RENDERER", "pixman"}, {"WLR_LIBINPUT_NO_DEVICES", "1"}});
        if (asNobody)
            options.inChild = [] { return setgroups(0, nullptr) == 0 && setgid(Nobody) == 0 && setuid(Nobody) == 0; };
        args = {"sway", "-c", runtimeFolder + "/config"};
    }
    pid = Spawn(args, options);

    // Ready once its socket is there and its output has stopped changing
    // (weston fades in when it starts).
    Image last;
    const bool ready = Eventually([&] {
        if (waitpid(pid, nullptr, WNOHANG) == pid) {
            pid = -1;
            return true;
        }
        if (socket.empty())
            for (const char* name : {"wayland-0", "wayland-1", "wayland-2"})
                if (access((runtimeFolder + "/" + name).c_str(), F_OK) == 0)
                    socket = name;
        if (socket.empty() || access((runtimeFolder + "/" + socket).c_str(), F_OK) != 0)
            return false;
        Image next = Screenshot();
        const bool steady = !next.rgb.empty() && next.rgb == last.rgb;
        last = std::move(next);
        return steady;
    }, 20s);
    if (!ready || pid < 0) {
        Stop();
        throw std::runtime_error("the compositor did not start");
    }
}

Compositor::~Compositor()
{
    Stop();
}

void Compositor::Stop()
{
    if (pid > 0) {
        StopChild(pid, kind == Kind::Weston ? "weston" : "sway");
        pid = -1;
    }
    host.reset();
    if (!runtimeFolder.empty())
        std::filesystem::remove_all(runtimeFolder);
    runtimeFolder.clear();
}

Environment Compositor::ProgramEnvironment() const
{
    // The socket by its full path: the runtime folder may be another user's
    // (sway's), which Qt would refuse as its own and replace with one in /tmp.
    Environment env = {{"WAYLAND_DISPLAY", runtimeFolder + "/" + socket}};
    // A desktop session has both: Qt must still choose Wayland.
    env["DISPLAY"] = host ? host->Name() : "\x01";
    return env;
}

CommandResult Compositor::Run(const std::vector<std::string>& argv) const
{
    Environment env = {{"XDG_RUNTIME_DIR", runtimeFolder}, {"WAYLAND_DISPLAY", socket}};
    if (kind == Kind::Weston) {
        env["DISPLAY"] = host->Name();
    } else {
        for (const auto& entry : std::filesystem::directory_iterator(runtimeFolder))
            if (entry.path().filename().string().starts_with("sway-ipc."))
                env["SWAYSOCK"] = entry.path().string();
    }
    return desktop::Run(argv, env);
}

Image Compositor::Screenshot() const
{
    if (kind == Kind::Weston)
        return ScreenOf(*host);
    return ParsePpm(Run({"grim", "-t", "ppm", "-"}).output);
}

} // namespace desktop
