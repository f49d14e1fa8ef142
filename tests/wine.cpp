#include "wine.h"

#include <filesystem>
#include <stdexcept>

namespace desktop {

namespace {

std::map<std::string, std::string> BaseEnvironment(const std::string& prefix, const std::string& serverFolder)
{
    return {{"WINEPREFIX", prefix},
            {"WINEDEBUG", "-all"},
            {"WINEDLLOVERRIDES", "mscoree,mshtml="}, // no prompts for Mono or Gecko
            {"TMPDIR", serverFolder},
            {"LC_ALL", "C.UTF-8"},
            {"LANG", "\x01"},
            {"LANGUAGE", "\x01"}};
}

} // namespace

Wine& Wine::Shared()
{
    static Wine wine;
    return wine;
}

Wine::Wine() : prefix(TemporaryFolder() + "/prefix"), serverFolder(TemporaryFolder())
{
    auto env = BaseEnvironment(prefix, serverFolder);
    env["DISPLAY"] = "\x01";
    if (desktop::Run({"wineboot", "-i"}, env).exitCode != 0 || desktop::Run({"wineserver", "-w"}, env).exitCode != 0)
        throw std::runtime_error("cannot make a Wine prefix");
    // Debian's Wine does not find its own fonts: without them a frame's
    // buttons show as letters.
    const std::filesystem::path fonts = std::filesystem::path(prefix) / "drive_c/windows/Fonts";
    for (const auto& font : std::filesystem::directory_iterator("/usr/share/wine/fonts"))
        if (font.path().extension() == ".ttf")
            std::filesystem::copy_file(font.path(), fonts / font.path().filename(),
                                       std::filesystem::copy_options::overwrite_existing);
    if (desktop::Run({"wine", "reg", "add", "HKCU\\Software\\Wine\\X11 Driver", "/v", "Managed", "/d", "N", "/f"}, env)
            .exitCode != 0)
        throw std::runtime_error("cannot set up the Wine prefix");
    // Wine's desktop process, started by the steps above without a
    // display, would stay without one: all of it ends here, and one server
    // is kept for the whole run, so that every program starts in well under
    // a second.
    desktop::Run({"wineserver", "-k"}, env);
    desktop::Run({"wineserver", "-w"}, env);
    desktop::Run({"wineserver", "-p"}, env);
}

Wine::~Wine()
{
    const auto env = BaseEnvironment(prefix, serverFolder);
    desktop::Run({"wineserver", "-k"}, env);
    desktop::Run({"wineserver", "-w"}, env);
    std::error_code ignored;
    std::filesystem::remove_all(prefix, ignored);
    std::filesystem::remove_all(serverFolder, ignored);
}

std::map<std::string, std::string> Wine::Environment(const Display& display) const
{
    auto env = BaseEnvironment(prefix, serverFolder);
    env["DISPLAY"] = display.Name();
    return env;
}

std::vector<std::string> Wine::Command(const std::string& program, const std::vector<std::string>& arguments)
{
    std::vector<std::string> argv = {"wine", program};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return argv;
}

std::string Wine::WindowsPath(const std::string& path)
{
    std::string windows = "Z:" + std::filesystem::absolute(path).lexically_normal().string();
    for (char& c : windows)
        if (c == '/')
            c = '\\';
    return windows;
}

CommandResult Wine::Run(const Display& display, const std::vector<std::string>& argv, const std::string& folder,
                        const std::map<std::string, std::string>& extra) const
{
    auto env = Environment(display);
    for (const auto& [key, value] : extra)
        env[key] = value;
    return desktop::Run(argv, env, folder);
}

} // namespace desktop
