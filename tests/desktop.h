#pragma once
// Test harness: a private X display (Xvfb, optionally with openbox), the
// program as a child process, and the X tools a person's eyes stand in for.
#include "test_support.h"

#include <chrono>
#include <functional>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace desktop {

using namespace std::chrono_literals;
using Duration = std::chrono::milliseconds;

using testsupport::CommandResult;
using testsupport::ReadFileText;
using testsupport::TemporaryFolder;
using testsupport::WriteFile;

// Runs a shell command with DISPLAY set, capturing its standard output.
CommandResult Run(const std::string& command, const std::string& display = "");

// How a child process is started: environment changes (a value of "\x01"
// removes the variable), folder, where its stderr goes (nowhere by
// default), and a last step in the child before exec (false: exit 126).
struct SpawnOptions {
    std::map<std::string, std::string> env;
    std::string workingDirectory;
    std::string stderrPath;
    std::function<bool()> inChild;
};
// Starts argv[0] (looked up in PATH) with stdin and stdout on /dev/null;
// returns its pid. A child without XDG_RUNTIME_DIR gets the tests' own.
int Spawn(const std::vector<std::string>& argv, const SpawnOptions& options);

class Process {
public:
    // env: added or replaced variables; a value of "\x01" removes it.
    Process(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
            const std::string& workingDirectory);
    ~Process();
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    int Pid() const { return pid; }
    bool Running();
    // Exit code, or 128 + signal; nullopt when still running after timeout.
    std::optional<int> Wait(Duration timeout);
    void Kill();
    std::string Stderr() const;
    long ResidentKiB() const;

private:
    int pid = -1;
    std::optional<int> status;
    std::string stderrPath;
};

class Display {
public:
    // managerOptions: extra arguments for openbox, e.g. {"--config-file", path}.
    explicit Display(bool withWindowManager = true, const std::vector<std::string>& serverOptions = {},
                     const std::vector<std::string>& managerOptions = {});
    ~Display();
    Display(const Display&) = delete;
    Display& operator=(const Display&) = delete;

    const std::string& Name() const { return name; }
    CommandResult Run(const std::string& command) const { return desktop::Run(command, name); }

private:
    std::string name;
    int serverPid = -1;
    int managerPid = -1;
};

struct Rect {
    int x = 0, y = 0, width = 0, height = 0;
};

struct Image {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgb;
    const std::uint8_t* At(int x, int y) const { return &rgb[(static_cast<size_t>(y) * width + x) * 3]; }
};

// A binary PPM (P6, 8 bits) as an image; empty when it is not one.
Image ParsePpm(const std::string& ppm);
Image Crop(const Image& image, const Rect& area);

// A Wayland compositor of a test's own, in a private XDG_RUNTIME_DIR:
// weston nested in a private Xvfb (so that xdotool can click and type into
// it, and the X server's screen is weston's output), or sway headless,
// which draws the title bars itself.
class Compositor {
public:
    enum class Kind { Weston, Sway };
    explicit Compositor(Kind kind);
    ~Compositor();
    Compositor(const Compositor&) = delete;
    Compositor& operator=(const Compositor&) = delete;

    // What a program needs to reach this compositor.
    std::map<std::string, std::string> Environment() const;
    // A shell command with that environment (weston: DISPLAY is the host's).
    CommandResult Run(const std::string& command) const;
    // The whole output.
    Image Screenshot() const;

private:
    void Stop();

    Kind kind;
    std::unique_ptr<Display> host;
    std::string runtimeFolder;
    std::string socket;
    int pid = -1;
};

std::string WaitForWindow(const Display& display, const std::string& namePattern, Duration timeout = 10s);
bool WindowExists(const Display& display, const std::string& namePattern);
std::string Property(const Display& display, const std::string& window, const std::string& atom);
Rect ClientGeometry(const Display& display, const std::string& window);   // absolute position
Rect FrameGeometry(const Display& display, const std::string& window);    // with _NET_FRAME_EXTENTS
Image ScreenOf(const Display& display);                                   // the whole screen
Image Screenshot(const Display& display, const std::string& window);
// A screenshot taken again until it stops changing between two grabs.
Image SteadyScreenshot(const Display& display, const std::string& window, Duration timeout = 5s);

bool Near(const std::uint8_t* pixel, int red, int green, int blue, int tolerance);
// The sky-blue clear colour of the greeting.
bool IsSky(const std::uint8_t* pixel);

// Lines of a probe trace file.
std::vector<std::string> ReadLines(const std::string& path);
// Polls until the predicate holds or the timeout passes; returns its value.
template <class Predicate>
bool Eventually(Predicate predicate, Duration timeout = 10s);

std::string BuildDir();    // where the executables are

} // namespace desktop

#include <thread>
template <class Predicate>
bool desktop::Eventually(Predicate predicate, Duration timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!predicate()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(50ms);
    }
    return true;
}
