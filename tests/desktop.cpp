#include "desktop.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <grp.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace desktop {

CommandResult Run(const std::string& command, const std::string& display)
{
    return testsupport::Capture((display.empty() ? "" : "DISPLAY=" + display + " ") + "sh -c '" + command + "' 2>/dev/null");
}

// A runtime folder of the tests' own, for programs that would otherwise
// make one under /tmp (Qt's /tmp/runtime-USER).
const std::string& RuntimeFolder()
{
    static const std::string folder = TemporaryFolder(); // mode 0700, as a runtime folder must be
    return folder;
}

int Spawn(const std::vector<std::string>& argv, const SpawnOptions& options)
{
    const std::string& runtime = RuntimeFolder(); // made here: a child's would never be removed
    const int pid = fork();
    if (pid != 0)
        return pid;
    if (!options.workingDirectory.empty() && chdir(options.workingDirectory.c_str()) != 0)
        _exit(127);
    if (!std::getenv("XDG_RUNTIME_DIR"))
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    for (const auto& [key, value] : options.env) {
        if (value == "\x01")
            unsetenv(key.c_str());
        else
            setenv(key.c_str(), value.c_str(), 1);
    }
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(options.stderrPath.empty() ? null : open(options.stderrPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 2);
    if (options.inChild && !options.inChild())
        _exit(126);
    std::vector<char*> args;
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
}

std::string BuildDir() { return GREETING_BUILD_DIR; }

namespace {
// Asks a server the tests started to end, and makes sure it does: one that
// has not gone after 5 s is killed, and says so, so that a test never waits
// at its end for a server that hangs on its way out.
void StopChild(int pid, const char* what)
{
    kill(pid, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (waitpid(pid, nullptr, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            std::fprintf(stderr, "%s (pid %d) did not end on SIGTERM within 5 s; killed\n", what, pid);
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            return;
        }
        std::this_thread::sleep_for(10ms);
    }
}
} // namespace

// ---- Process --------------------------------------------------------------

Process::Process(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
                 const std::string& workingDirectory)
{
    stderrPath = TemporaryFolder() + "/stderr";
    pid = Spawn(argv, {.env = env, .workingDirectory = workingDirectory, .stderrPath = stderrPath});
}

Process::~Process()
{
    Kill();
}

bool Process::Running()
{
    return !Wait(0ms).has_value();
}

std::optional<int> Process::Wait(Duration timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!status) {
        int raw = 0;
        const pid_t done = waitpid(pid, &raw, WNOHANG);
        if (done == pid)
            status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
        else if (std::chrono::steady_clock::now() >= deadline)
            break;
        else
            std::this_thread::sleep_for(10ms);
    }
    return status;
}

void Process::Kill()
{
    if (pid > 0 && !status) {
        kill(pid, SIGKILL);
        Wait(5s);
    }
}

std::string Process::Stderr() const
{
    std::ifstream in(stderrPath);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

long Process::ResidentKiB() const
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::strtol(line.c_str() + 6, nullptr, 10);
    return -1;
}

// ---- Display --------------------------------------------------------------

namespace {
// One test process at a time: holding the turn is binding an abstract
// socket name, which leaves no file behind and goes with the process.
int TakeDisplayNumberTurn()
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const char name[] = "greeting-tests-display-turn";
    std::memcpy(address.sun_path + 1, name, sizeof name - 1);
    const socklen_t length = offsetof(sockaddr_un, sun_path) + 1 + sizeof name - 1;
    for (;;) {
        const int turn = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (bind(turn, reinterpret_cast<sockaddr*>(&address), length) == 0)
            return turn;
        close(turn);
        std::this_thread::sleep_for(20ms);
    }
}
} // namespace

Display::Display(bool withWindowManager, const std::vector<std::string>& serverOptions,
                 const std::vector<std::string>& managerOptions)
{
    // Xvfb's own choice of a free number (-displayfd) can hand out one that
    // is already in use when servers start side by side, so the number is
    // chosen here, one test process at a time.
    const int turn = TakeDisplayNumberTurn();
    for (int number = 20 + getpid() % 100; serverPid < 0 && number < 1000; ++number) {
        const std::string candidate = ":" + std::to_string(number);
        if (access(("/tmp/.X" + std::to_string(number) + "-lock").c_str(), F_OK) == 0 ||
            access(("/tmp/.X11-unix/X" + std::to_string(number)).c_str(), F_OK) == 0)
            continue;
        // An X server resets when its last client goes, and a program that
        // connects during the reset is refused: on a bare display every
        // probe is such a last client. Without resets, stopping the server
        // at a test's end never meets one half-way through a reset either.
        std::vector<std::string> args = {"Xvfb", candidate, "-screen", "0", "1600x1200x24", "-nolisten", "tcp", "-noreset"};
        args.insert(args.end(), serverOptions.begin(), serverOptions.end());
        const int child = Spawn(args, {});
        bool exited = false;
        const bool ready = Eventually([&] {
            exited = waitpid(child, nullptr, WNOHANG) == child;
            return exited || desktop::Run("xdpyinfo >/dev/null", candidate).exitCode == 0;
        });
        if (ready && !exited) {
            serverPid = child;
            name = candidate;
        } else if (!exited) {
            kill(child, SIGKILL);
            waitpid(child, nullptr, 0);
        }
    }
    close(turn);
    if (serverPid < 0)
        throw std::runtime_error("Xvfb did not start");

    // openbox now and then gives up on a server that has only just started;
    // it is started again until it has announced itself on the root window.
    for (int attempt = 0; withWindowManager && attempt < 5; ++attempt) {
        std::vector<std::string> args = {"openbox", "--sm-disable"};
        args.insert(args.end(), managerOptions.begin(), managerOptions.end());
        // Its log goes to the scratch folder, not the user's ~/.cache.
        managerPid = Spawn(args, {.env = {{"DISPLAY", name}, {"XDG_CACHE_HOME", testsupport::ScratchFolder::Path()}}});
        bool exited = false;
        Eventually([&] {
            exited = waitpid(managerPid, nullptr, WNOHANG) == managerPid;
            return exited || Run("xprop -root _NET_SUPPORTING_WM_CHECK").output.find("window id") != std::string::npos;
        });
        if (!exited)
            return;
        managerPid = -1;
    }
    if (withWindowManager) {
        StopChild(serverPid, "Xvfb"); // no destructor runs for a display that never was
        throw std::runtime_error("openbox did not start");
    }
}

Display::~Display()
{
    if (managerPid > 0)
        StopChild(managerPid, "openbox");
    if (serverPid > 0)
        StopChild(serverPid, "Xvfb");
}

// ---- looking at windows ---------------------------------------------------

namespace {
std::string Quote(const std::string& text)
{
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\' || c == '$' || c == '`')
            quoted += '\\';
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "\"";
}

int NumberAfter(const std::string& text, const std::string& label)
{
    const auto at = text.find(label);
    return at == std::string::npos ? -1 : std::atoi(text.c_str() + at + label.size());
}
} // namespace

// The first visible window whose name matches, or empty.
std::string FirstVisibleWindow(const Display& display, const std::string& namePattern)
{
    std::istringstream ids(display.Run("xdotool search --onlyvisible --name " + Quote(namePattern)).output);
    std::string id;
    ids >> id;
    return id;
}

bool WindowExists(const Display& display, const std::string& namePattern)
{
    return !FirstVisibleWindow(display, namePattern).empty();
}

std::string WaitForWindow(const Display& display, const std::string& namePattern, Duration timeout)
{
    std::string id;
    Eventually([&] { return !(id = FirstVisibleWindow(display, namePattern)).empty(); }, timeout);
    return id;
}

std::string Property(const Display& display, const std::string& window, const std::string& atom)
{
    return display.Run("xprop -id " + window + " " + atom).output;
}

Rect ClientGeometry(const Display& display, const std::string& window)
{
    const std::string info = display.Run("xwininfo -id " + window).output;
    return {NumberAfter(info, "Absolute upper-left X:"), NumberAfter(info, "Absolute upper-left Y:"),
            NumberAfter(info, "Width:"), NumberAfter(info, "Height:")};
}

Rect FrameGeometry(const Display& display, const std::string& window)
{
    Rect frame = ClientGeometry(display, window);
    const std::string extents = Property(display, window, "_NET_FRAME_EXTENTS");
    int left = 0, right = 0, top = 0, bottom = 0;
    const auto equals = extents.find('=');
    if (equals != std::string::npos)
        std::sscanf(extents.c_str() + equals + 1, " %d, %d, %d, %d", &left, &right, &top, &bottom);
    frame.x -= left;
    frame.y -= top;
    frame.width += left + right;
    frame.height += top + bottom;
    return frame;
}

Image ParsePpm(const std::string& ppm)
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

Image Crop(const Image& image, const Rect& area)
{
    const int left = std::max(area.x, 0), top = std::max(area.y, 0);
    Image cropped;
    cropped.width = std::min(area.width, image.width - left);
    cropped.height = std::min(area.height, image.height - top);
    if (cropped.width <= 0 || cropped.height <= 0)
        return {};
    cropped.rgb.resize(static_cast<size_t>(cropped.width) * cropped.height * 3);
    for (int y = 0; y < cropped.height; ++y)
        std::memcpy(&cropped.rgb[static_cast<size_t>(y) * cropped.width * 3], image.At(left, top + y),
                    size_t(cropped.width) * 3);
    return cropped;
}

Image ScreenOf(const Display& display)
{
    return ParsePpm(display.Run("import -window root -depth 8 ppm:-").output);
}

Image Screenshot(const Display& display, const std::string& window)
{
    const Rect client = ClientGeometry(display, window);
    if (client.width <= 0)
        return {};
    return Crop(ScreenOf(display), client);
}

Image SteadyScreenshot(const Display& display, const std::string& window, Duration timeout)
{
    Image last = Screenshot(display, window);
    Eventually(
        [&] {
            Image next = Screenshot(display, window);
            const bool same = !next.rgb.empty() && next.rgb == last.rgb;
            last = std::move(next);
            return same;
        },
        timeout);
    return last;
}

bool Near(const std::uint8_t* pixel, int red, int green, int blue, int tolerance)
{
    return std::abs(pixel[0] - red) <= tolerance && std::abs(pixel[1] - green) <= tolerance &&
           std::abs(pixel[2] - blue) <= tolerance;
}

bool IsSky(const std::uint8_t* pixel)
{
    // 0.5, 0.7 and 0.9 of 255, within one step either side.
    return std::abs(pixel[0] * 2 - 255) <= 2 && std::abs(pixel[1] * 10 - 1785) <= 10 &&
           std::abs(pixel[2] * 10 - 2295) <= 10;
}

std::vector<std::string> ReadLines(const std::string& path)
{
    std::ifstream in(path);
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}

// ---- Compositor -------------------------------------------------------------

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

std::map<std::string, std::string> Compositor::Environment() const
{
    // The socket by its full path: the runtime folder may be another user's
    // (sway's), which Qt would refuse as its own and replace with one in /tmp.
    std::map<std::string, std::string> env = {{"WAYLAND_DISPLAY", runtimeFolder + "/" + socket}};
    // A desktop session has both: Qt must still choose Wayland.
    env["DISPLAY"] = host ? host->Name() : "\x01";
    return env;
}

CommandResult Compositor::Run(const std::string& command) const
{
    const std::string prefix = "XDG_RUNTIME_DIR=" + runtimeFolder + " WAYLAND_DISPLAY=" + socket + " ";
    if (kind == Kind::Weston)
        return host->Run(prefix + command);
    return desktop::Run(prefix + "SWAYSOCK=$(ls " + runtimeFolder + "/sway-ipc.*.sock) " + command);
}

Image Compositor::Screenshot() const
{
    if (kind == Kind::Weston)
        return ScreenOf(*host);
    return ParsePpm(Run("grim -t ppm -").output);
}

} // namespace desktop
