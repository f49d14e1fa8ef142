#pragma once
// A private X display: Xvfb, optionally with openbox.
#include "process.h"

#include <string>
#include <vector>

namespace desktop {

class Display {
public:
    // managerOptions: extra arguments for openbox, e.g. {"--config-file", path}.
    explicit Display(bool withWindowManager = true, const std::vector<std::string>& serverOptions = {},
                     const std::vector<std::string>& managerOptions = {});
    ~Display();
    Display(const Display&) = delete;
    Display& operator=(const Display&) = delete;

    const std::string& Name() const { return name; }
    // Runs a program on this display.
    CommandResult Run(const std::vector<std::string>& argv) const { return desktop::Run(argv, {{"DISPLAY", name}}); }

private:
    std::string name;
    int serverPid = -1;
    int managerPid = -1;
};

} // namespace desktop
