#include "desktop.h"

#include <fcntl.h>
#include <sys/file.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace desktop {

CommandResult Run(const std::string& command, const std::string& display)
{
    const std::string full = (display.empty() ? "" : "DISPLAY=" + display + " ") + "sh -c '" + command + "' 2>/dev/null";
    CommandResult result;
    FILE* pipe = popen(full.c_str(), "r");
    if (!pipe)
        return result;
    char buffer[65536];
    size_t count;
    while ((count = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        result.output.append(buffer, count);
    const int status = pclose(pipe);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

std::string TemporaryFolder()
{
    char pattern[] = "/tmp/greeting-test-XXXXXX";
    const char* folder = mkdtemp(pattern);
    if (!folder)
        throw std::runtime_error("mkdtemp failed");
    return folder;
}

std::string SourceDir() { return GREETING_SOURCE_DIR; }
std::string BuildDir() { return GREETING_BUILD_DIR; }

// ---- Process --------------------------------------------------------------

Process::Process(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
                 const std::string& workingDirectory)
{
    stderrPath = TemporaryFolder() + "/stderr";
    pid = fork();
    if (pid == 0) {
        if (!workingDirectory.empty() && chdir(workingDirectory.c_str()) != 0)
            _exit(127);
        for (const auto& [key, value] : env) {
            if (value == "\x01")
                unsetenv(key.c_str());
            else
                setenv(key.c_str(), value.c_str(), 1);
        }
        const int err = open(stderrPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(err, 2);
        const int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        std::vector<char*> args;
        for (const std::string& arg : argv)
            args.push_back(const_cast<char*>(arg.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
    }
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

Display::Display(bool withWindowManager, const std::vector<std::string>& serverOptions,
                 const std::vector<std::string>& managerOptions)
{
    // Xvfb's own choice of a free number (-displayfd) can hand out one that
    // is already in use when servers start side by side, so the number is
    // chosen here, one test process at a time.
    const int turn = open("/tmp/greeting-tests-xvfb.lock", O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    flock(turn, LOCK_EX);
    for (int number = 20 + getpid() % 100; serverPid < 0 && number < 1000; ++number) {
        const std::string candidate = ":" + std::to_string(number);
        if (access(("/tmp/.X" + std::to_string(number) + "-lock").c_str(), F_OK) == 0 ||
            access(("/tmp/.X11-unix/X" + std::to_string(number)).c_str(), F_OK) == 0)
            continue;
        const int child = fork();
        if (child == 0) {
            const int null = open("/dev/null", O_RDWR);
            dup2(null, 0);
            dup2(null, 1);
            dup2(null, 2);
            std::vector<std::string> args = {"Xvfb", candidate, "-screen", "0", "1600x1200x24", "-nolisten", "tcp"};
            args.insert(args.end(), serverOptions.begin(), serverOptions.end());
            std::vector<char*> argv;
            for (std::string& arg : args)
                argv.push_back(arg.data());
            argv.push_back(nullptr);
            execvp("Xvfb", argv.data());
            _exit(127);
        }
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
        managerPid = fork();
        if (managerPid == 0) {
            setenv("DISPLAY", name.c_str(), 1);
            const int null = open("/dev/null", O_RDWR);
            dup2(null, 1);
            dup2(null, 2);
            std::vector<const char*> args = {"openbox", "--sm-disable"};
            for (const std::string& option : managerOptions)
                args.push_back(option.c_str());
            args.push_back(nullptr);
            execvp("openbox", const_cast<char* const*>(args.data()));
            _exit(127);
        }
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
        kill(serverPid, SIGTERM); // no destructor runs for a display that never was
        waitpid(serverPid, nullptr, 0);
        throw std::runtime_error("openbox did not start");
    }
}

Display::~Display()
{
    for (const int child : {managerPid, serverPid}) {
        if (child > 0) {
            kill(child, SIGTERM);
            waitpid(child, nullptr, 0);
        }
    }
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

Image Screenshot(const Display& display, const std::string& window)
{
    const Rect client = ClientGeometry(display, window);
    const std::string ppm = display.Run("import -window root -depth 8 ppm:-").output;
    std::istringstream header(ppm);
    std::string magic;
    int width = 0, height = 0, maximum = 0;
    header >> magic >> width >> height >> maximum;
    Image image;
    if (magic != "P6" || maximum != 255 || client.width <= 0)
        return image;
    const size_t offset = static_cast<size_t>(header.tellg()) + 1;
    image.width = std::min(client.width, width - client.x);
    image.height = std::min(client.height, height - client.y);
    if (image.width <= 0 || image.height <= 0 || ppm.size() < offset + size_t(width) * height * 3)
        return {};
    image.rgb.resize(static_cast<size_t>(image.width) * image.height * 3);
    for (int y = 0; y < image.height; ++y)
        std::memcpy(&image.rgb[static_cast<size_t>(y) * image.width * 3],
                    &ppm[offset + (static_cast<size_t>(client.y + y) * width + client.x) * 3], size_t(image.width) * 3);
    return image;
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

} // namespace desktop
