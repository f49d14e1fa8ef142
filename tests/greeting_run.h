#pragma once
// Starting the greeting (or its probe build) on a test display.
#include "desktop.h"
#include "edition.h"

#include <algorithm>
#include <filesystem>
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

// The greeting's window on the test program's display (or another), once
// it is shown; empty when it is not within 10 s.
inline std::string GreetingWindow(const Display& display = Desktop())
{
    return WaitForWindow(display, CaptionPattern);
}

// Where the description puts the outer frame: 242,164, 380 x 324.
inline constexpr Rect DescribedFrame{242, 164, 380, 324};

// A folder whose images/1.bmp to 6.bmp are empty files: they load as 0 x 0
// pictures, so every face is plain white.
inline std::string FolderWithEmptyPictures()
{
    const std::string folder = TemporaryFolder();
    std::filesystem::create_directories(folder + "/images");
    for (int k = 1; k <= 6; ++k)
        std::ofstream(folder + "/images/" + std::to_string(k) + ".bmp");
    return folder;
}

class Greeting {
public:
    Greeting(const Display& display, GreetingOptions options = {}) : Greeting({{"DISPLAY", display.Name()}}, options) {}
    Greeting(const Compositor& compositor, GreetingOptions options = {}) : Greeting(compositor.ProgramEnvironment(), options) {}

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
    // The trace's handler lines, each a record.
    std::vector<editions::TEvent> Events() const { return editions::ParseTrace(Trace()); }
    // Lines that start with `prefix`, from line `from` on.
    size_t Count(const std::string& prefix, size_t from = 0) const
    {
        const std::vector<std::string> lines = Trace();
        size_t count = 0;
        for (size_t i = from; i < lines.size(); ++i)
            count += lines[i].rfind(prefix, 0) == 0;
        return count;
    }

    // The program's own time, in ms, of each line that starts with `prefix`,
    // from line `from` on.
    std::vector<double> Times(const std::string& prefix, size_t from = 0) const;

private:
    std::string tracePath;
    std::unique_ptr<Process> process;
};

inline std::vector<double> Greeting::Times(const std::string& prefix, size_t from) const
{
    const std::vector<std::string> lines = Trace();
    std::vector<double> times;
    for (size_t i = from; i < lines.size(); ++i)
        if (lines[i].rfind(prefix, 0) == 0)
            for (const editions::TEvent& event : editions::ParseTrace({lines[i]}))
                times.push_back(event.Ms);
    return times;
}

// The handlers begun, in order.
inline std::vector<std::string> BegunHandlers(const Greeting& greeting)
{
    std::vector<std::string> names;
    for (const editions::TEvent& event : greeting.Events())
        if (!event.End)
            names.push_back(event.Name);
    return names;
}

// The last handler line of the trace, if any.
inline std::optional<editions::TEvent> LastEvent(const Greeting& greeting)
{
    const std::vector<editions::TEvent> events = greeting.Events();
    return events.empty() ? std::nullopt : std::optional(events.back());
}

// The times between two ticks, in ms on the program's clock, over the
// ticks from line `from` on, shortest first: the half of every span of two
// ticks. A late tick followed by an early one that catches up with the
// timer's schedule (as Wine's timers do on a busy machine) makes one span
// of the usual length.
inline std::vector<double> TickIntervals(const Greeting& greeting, size_t from = 0)
{
    const std::vector<double> ticks = greeting.Times("OnTimer begin", from);
    std::vector<double> intervals;
    for (size_t i = 2; i < ticks.size(); ++i)
        intervals.push_back((ticks[i] - ticks[i - 2]) / 2);
    std::sort(intervals.begin(), intervals.end());
    return intervals;
}

// Degrees a second, on the program's clock, over the next 20 ticks, at 3
// degrees a tick: as the usual interval gives it (the median), and as the
// quickest quarter of the intervals does. A busy machine makes ticks late
// and merges them, which slows the usual rate; the timer's own schedule
// still shows in the quickest quarter, which a timer asking for too long
// an interval never reaches. Both are 0 without ticks.
struct TurnRates {
    double usual = 0, quickest = 0;
};
inline TurnRates TurnRate(Greeting& greeting)
{
    const size_t from = greeting.Trace().size();
    Eventually([&] { return greeting.Count("OnTimer begin", from) > 20; }, 10s);
    const std::vector<double> intervals = TickIntervals(greeting, from);
    if (intervals.empty() || intervals.front() <= 0)
        return {};
    return {3000.0 / intervals[intervals.size() / 2], 3000.0 / intervals[intervals.size() / 4]};
}

// Ctrl+C in an error box, as a user reporting it would: the text the
// clipboard then holds, once it holds `expected` somewhere in it. The key
// is pressed again while the box may not have the focus yet.
inline std::string CopyFromBox(const Display& display, const std::string& box, const std::string& expected = "")
{
    std::string copied;
    Eventually([&] {
        display.Run({"xdotool", "windowactivate", "--sync", box, "key", "ctrl+c"});
        copied = display.Run({"xclip", "-o", "-selection", "clipboard"}).output;
        return !copied.empty() && copied.find(expected) != std::string::npos;
    }, 5s);
    return copied;
}

} // namespace desktop
