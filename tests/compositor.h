#pragma once
// A Wayland compositor of a test's own, in a private XDG_RUNTIME_DIR:
// weston nested in a private Xvfb (so that xdotool can click and type into
// it, and the X server's screen is weston's output), or sway headless,
// which draws the title bars itself.
#include "display.h"
#include "image.h"

#include <memory>

namespace desktop {

class Compositor {
public:
    enum class Kind { Weston, Sway };
    explicit Compositor(Kind kind);
    ~Compositor();
    Compositor(const Compositor&) = delete;
    Compositor& operator=(const Compositor&) = delete;

    // What a program needs to reach this compositor.
    Environment ProgramEnvironment() const;
    // Runs a tool of the compositor's (weston: on the host's X display too).
    CommandResult Run(const std::vector<std::string>& argv) const;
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

} // namespace desktop
