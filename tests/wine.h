#pragma once
// Windows programs under Wine: a Wine prefix of the test process's own,
// with its server kept running while the process lasts.
#include "desktop.h"

#include <map>
#include <string>
#include <vector>

namespace desktop {

class Wine {
public:
    // Made on first use in the scratch folder, with Wine's own fonts and
    // Wine drawing the windows' frames itself (the X window is then the
    // whole Windows window, where Windows places it): 15 to 20 s. Ended
    // (its server stopped, its files removed) with the test process.
    static Wine& Shared();
    ~Wine();
    Wine(const Wine&) = delete;
    Wine& operator=(const Wine&) = delete;

    // What a Wine program needs to run here, on `display`, in the C locale
    // (English words from Windows, UTF-8 for file names).
    std::map<std::string, std::string> Environment(const Display& display) const;
    // argv for a Windows program under Wine.
    static std::vector<std::string> Command(const std::string& program, const std::vector<std::string>& arguments = {});
    // A path of this machine as Windows programs under Wine name it.
    static std::string WindowsPath(const std::string& path);

    // Runs a program to its end, in `folder`, with `env` added, and returns
    // its exit code and standard output.
    CommandResult Run(const Display& display, const std::vector<std::string>& argv, const std::string& folder = "",
                      const std::map<std::string, std::string>& env = {}) const;

    const std::string& Prefix() const { return prefix; }

private:
    Wine();
    std::string prefix;
    std::string serverFolder; // TMPDIR for Wine: its server's socket goes there
};

} // namespace desktop
