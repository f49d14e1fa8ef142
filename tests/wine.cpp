#include "wine.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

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

int RunToEnd(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
             const std::string& folder = "", const std::string& outputPath = "")
{
    const int pid = Spawn(argv, {.env = env, .workingDirectory = folder, .inChild = [&] {
                                     if (outputPath.empty())
                                         return true;
                                     const int out = open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
                                     return out >= 0 && dup2(out, 1) == 1;
                                 }});
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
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
    if (RunToEnd({"wineboot", "-i"}, env) != 0 || RunToEnd({"wineserver", "-w"}, env) != 0)
        throw std::runtime_error("cannot make a Wine prefix");
    // Debian's Wine does not find its own fonts: without them a frame's
    // buttons show as letters.
    const std::filesystem::path fonts = std::filesystem::path(prefix) / "drive_c/windows/Fonts";
    for (const auto& font : std::filesystem::directory_iterator("/usr/share/wine/fonts"))
        if (font.path().extension() == ".ttf")
            std::filesystem::copy_file(font.path(), fonts / font.path().filename(),
                                       std::filesystem::copy_options::overwrite_existing);
    if (RunToEnd({"wine", "reg", "add", "HKCU\\Software\\Wine\\X11 Driver", "/v", "Managed", "/d", "N", "/f"}, env,
                 "", "/dev/null") != 0)
        throw std::runtime_error("cannot set up the Wine prefix");
    // Wine's desktop process, started by the steps above without a
    // display, would stay without one: all of it ends here, and one server
    // is kept for the whole run, so that every program starts in well under
    // a second.
    RunToEnd({"wineserver", "-k"}, env);
    RunToEnd({"wineserver", "-w"}, env);
    RunToEnd({"wineserver", "-p"}, env);
}

Wine::~Wine()
{
    const auto env = BaseEnvironment(prefix, serverFolder);
    RunToEnd({"wineserver", "-k"}, env);
    RunToEnd({"wineserver", "-w"}, env);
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
    const std::string output = TemporaryFolder() + "/output";
    CommandResult result;
    result.exitCode = RunToEnd(argv, env, folder, output);
    result.output = ReadFileText(output);
    std::filesystem::remove_all(std::filesystem::path(output).parent_path());
    return result;
}

} // namespace desktop
