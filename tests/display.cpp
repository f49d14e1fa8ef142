#include "display.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>

namespace desktop {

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
            return exited || desktop::Run({"xdpyinfo"}, {{"DISPLAY", candidate}}).exitCode == 0;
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
            return exited || Run({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"}).output.find("window id") != std::string::npos;
        });
        if (!exited) {
            // On a server just started, the first keys pressed through
            // xdotool now and then miss openbox's bindings: Alt+F4's F4
            // reached the window instead, in 9 starts of 180 on a busy
            // machine. With one key pressed first, here, none in 180.
            Run({"xdotool", "key", "shift"});
            return;
        }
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

} // namespace desktop
