#pragma once
// The user's greeting folder, where greeting-pictures writes the face
// pictures and the menu entry starts the greeting from:
// ${XDG_DATA_HOME:-~/.local/share}/greeting. A relative XDG_DATA_HOME is
// ignored, as the XDG rules say; the installed start script
// (res/greeting-start.sh) uses the same rule.
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

inline std::filesystem::path UserGreetingFolder()
{
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    if (dataHome && dataHome[0] == '/')
        return std::filesystem::path(dataHome) / "greeting";
    const char* home = std::getenv("HOME");
    if (!home || !home[0]) {
        const passwd* user = getpwuid(getuid());
        home = user ? user->pw_dir : "/";
    }
    return std::filesystem::path(home) / ".local/share/greeting";
}
