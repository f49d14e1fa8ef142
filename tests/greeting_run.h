#pragma once
// Starting the greeting (or its probe build) on a test display.
#include "desktop.h"

#include <fstream>
#include <functional>
#include <memory>
#include <sstream>

namespace desktop {

inline const char* const Caption = "C Новым 2012 Годом! (форумчанам от Юфли)";
inline const char* const CaptionPattern = "^C Новым 2012 Годом";

struct GreetingOptions {
    bool probe = true;
    long stopTicks = -1;
    long throwTick = -1;
    long blockTick = -1;
    bool failTimer = false;
    std::map<std::string, std::string> env;
    std::string folder;   // working folder; by default one with six empty pictures
    // How it is started when not directly (under Wine, say), and how that
    // program names a path of this machine.
    std::vector<std::string> command;
    std::function<std::string(const std::string&)> pathForProgram = [](const std::string& path) { return path; };
};

// The test program's display with openbox, started on first use.
inline const Display& Desktop()
{
    static Display display;
    return display;
}

// A folder whose images/1.bmp to 6.bmp are empty files: they load as 0 x 0
// pictures, so every face is plain white.
inline std::string FolderWithEmptyPictures()
{
    const std::string folder = TemporaryFolder();
    Run("mkdir -p " + folder + "/images");
    for (int k = 1; k <= 6; ++k)
        std::ofstream(folder + "/images/" + std::to_string(k) + ".bmp");
    return folder;
}

class Greeting {
public:
    Greeting(const Display& display, GreetingOptions options = {}) : Greeting({{"DISPLAY", display.Name()}}, options) {}
    Greeting(const Compositor& compositor, GreetingOptions options = {}) : Greeting(compositor.Environment(), options) {}

    // desktopEnvironment: what puts it on a desktop; options.env may override it.
    Greeting(const std::map<std::string, std::string>& desktopEnvironment, GreetingOptions options)
    {
        const std::string folder = options.folder.empty() ? FolderWithEmptyPictures() : options.folder;
        tracePath = TemporaryFolder() + "/trace";
        auto env = options.env;
        env.insert(desktopEnvironment.begin(), desktopEnvironment.end());
        env["GREETING_PROBE_TRACE"] = options.pathForProgram(tracePath);
        env["GREETING_PROBE_STOP_TICKS"] = std::to_string(options.stopTicks);
        env["GREETING_PROBE_THROW_TICK"] = std::to_string(options.throwTick);
        env["GREETING_PROBE_BLOCK_TICK"] = std::to_string(options.blockTick);
        env["GREETING_PROBE_FAIL_TIMER"] = options.failTimer ? "1" : "0";
        const std::string program = BuildDir() + (options.probe ? "/greeting-probe" : "/greeting");
        const std::vector<std::string> command = options.command.empty() ? std::vector{program} : options.command;
        process = std::make_unique<Process>(command, env, folder);
    }

    Process& Proc() { return *process; }
    std::vector<std::string> Trace() const { return ReadLines(tracePath); }
    // Lines that start with `prefix`, from line `from` on.
    size_t Count(const std::string& prefix, size_t from = 0) const
    {
        const std::vector<std::string> lines = Trace();
        size_t count = 0;
        for (size_t i = from; i < lines.size(); ++i)
            count += lines[i].rfind(prefix, 0) == 0;
        return count;
    }

private:
    std::string tracePath;
    std::unique_ptr<Process> process;
};

// The whitespace-separated fields of a trace line.
inline std::vector<std::string> Fields(const std::string& line)
{
    std::istringstream in(line);
    std::vector<std::string> fields;
    for (std::string field; in >> field;)
        fields.push_back(field);
    return fields;
}

// Degrees a second over `span`, counted from the ticks delivered.
inline double TurnRate(Greeting& greeting, Duration span)
{
    const size_t before = greeting.Count("OnTimer end");
    const auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(span);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return 3.0 * double(greeting.Count("OnTimer end") - before) / seconds;
}

// Ctrl+C in an error box, as a user reporting it would: the text the
// clipboard then holds, once it holds `expected` somewhere in it. The key
// is pressed again while the box may not have the focus yet.
inline std::string CopyFromBox(const Display& display, const std::string& box, const std::string& expected = "")
{
    std::string copied;
    Eventually([&] {
        display.Run("xdotool windowactivate --sync " + box + " key ctrl+c");
        copied = display.Run("xclip -o -selection clipboard").output;
        return !copied.empty() && copied.find(expected) != std::string::npos;
    }, 5s);
    return copied;
}

} // namespace desktop
