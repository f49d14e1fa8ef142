#pragma once
// One edition of the greeting as the tests drive it, whatever it runs on:
// started in a folder, its window found, its client area looked at,
// minimised and restored, closed, its error box read and dismissed, and
// what its handlers did read from its trace. Each edition's tests supply a
// driver; the behaviours every edition shares (shared_behaviours.h) are
// written once against this.
#include "image.h"

#include <chrono>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace editions {

using Duration = std::chrono::milliseconds;

// One line of the probe's trace: a handler's begin or end, with the angles
// and the client size it saw and the program's own time.
struct TEvent {
    std::string Name; // OnCreate, OnResize, OnPaint, OnTimer, OnDestroy
    bool End = false;
    int AngleY = 0, AngleZ = 0;
    int Width = 0, Height = 0;
    double Ms = 0;
};

// The probe's trace, "<event> <begin|end> <AngleY> <AngleZ> <W>x<H> <ms>"
// a line; other lines (the floating-point setting) are left out.
inline std::vector<TEvent> ParseTrace(const std::vector<std::string>& lines)
{
    std::vector<TEvent> events;
    for (const std::string& line : lines) {
        std::istringstream in(line);
        TEvent event;
        std::string phase, size;
        char by = 0;
        if (!(in >> event.Name >> phase >> event.AngleY >> event.AngleZ >> size) || (phase != "begin" && phase != "end"))
            continue;
        std::istringstream(size) >> event.Width >> by >> event.Height;
        in >> event.Ms;
        event.End = phase == "end";
        events.push_back(event);
    }
    return events;
}

// A text whose line breaks a tool wrote as the two characters \n.
inline std::string WithLineBreaks(std::string text)
{
    for (std::size_t at; (at = text.find("\\n")) != std::string::npos;)
        text.replace(at, 2, "\n");
    return text;
}

inline std::size_t CountOf(const std::vector<TEvent>& events, const std::string& name, bool end = true,
                           std::size_t from = 0)
{
    std::size_t count = 0;
    for (std::size_t i = from; i < events.size(); ++i)
        count += events[i].Name == name && events[i].End == end;
    return count;
}

// Polls until `predicate` holds or `timeout` passes; returns whether it held.
template <class Predicate>
bool Within(Duration timeout, Predicate predicate)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!predicate()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

// The handlers begun, in order, from event `from` of a trace on (the trace
// without its ends).
inline std::vector<TEvent> Begun(const std::vector<TEvent>& events, std::size_t from = 0)
{
    std::vector<TEvent> begun;
    for (std::size_t i = from; i < events.size(); ++i)
        if (!events[i].End)
            begun.push_back(events[i]);
    return begun;
}
inline std::vector<std::string> NamesOf(const std::vector<TEvent>& events)
{
    std::vector<std::string> names;
    for (const TEvent& event : events)
        names.push_back(event.Name);
    return names;
}

// What a driver that sees the program exactly can tell besides (the one
// with no screen: the ticks come on its clock, each handled before the
// next, and it sees every box and every frame presented), so that the
// shared behaviours check counts, sizes and texts exactly where a run
// offers it.
class TExactView {
public:
    virtual ~TExactView() = default;
    // The client size the window has at its start, as the description gives it.
    virtual std::pair<int, int> StartingClientSize() = 0;
    // The error boxes open now, and the frames presented so far.
    virtual std::size_t BoxesOpen() = 0;
    virtual long FramesPresented() = 0;
};

struct TStartSettings {
    std::string Folder;  // the folder it is started in
    long StopTicks = -1; // the timer stops after this many ticks (0: at once)
    bool FailTimer = false; // no platform timer can be had
    long ThrowTick = -1;    // this tick of the timer throws before its handler runs
};

// One run of the greeting.
class TRun {
public:
    virtual ~TRun() = default;

    // The greeting's window is shown now.
    virtual bool WindowShown() = 0;
    // What its client area shows now.
    virtual desktop::Image ClientArea() = 0;
    virtual std::vector<TEvent> Events() = 0;
    // Lets the timer's ticks come (on a clock of the test's, or as they
    // come) until `total` have ended, within the edition's deadline.
    virtual bool TicksReach(std::size_t total) = 0;
    bool LetTicksPass(int ticks) { return TicksReach(CountOf(Events(), "OnTimer") + ticks); }

    virtual void Minimise() = 0;
    virtual void Restore() = 0;
    // As a user closes the window.
    virtual void Close() = 0;

    // An error box is shown now, with this caption.
    virtual bool BoxShown(const std::string& caption) = 0;
    // The text of the box shown now; nullopt where the edition cannot read
    // it (a box seen only as pixels).
    virtual std::optional<std::string> BoxText() = 0;
    virtual void DismissBox() = 0;

    // The exit code once it has ended, within the edition's deadline.
    virtual std::optional<int> ExitCode() = 0;

    // The exact view of the run, where its driver has one.
    virtual TExactView* Exact() { return nullptr; }

    // How the box names a picture of `folder` that is not there:
    // "<folder>/images/1.bmp" and the system's words for a missing file.
    virtual std::string MissingPictureText(const std::string& folder) const
    {
        return "Cannot open file \"" + folder + "/images/1.bmp\". No such file or directory.";
    }
};

class TEdition {
public:
    virtual ~TEdition() = default;
    virtual std::unique_ptr<TRun> Start(const TStartSettings& settings) = 0;
    // How long the edition may take to show what a test waits for.
    virtual Duration Deadline() const { return std::chrono::seconds(15); }
    // Why it cannot minimise its window, where it cannot (a Wayland client
    // is not minimised by anyone but its compositor's user); empty if it can.
    virtual std::string CannotMinimise() const { return {}; }
    // The module named in the "Application Error" box.
    virtual std::string ModuleName() const { return "greeting-probe"; }
    // The program's title, which names the box a handler's exception is
    // shown in.
    virtual std::string Title() const { return "greeting-probe"; }
    // What that box says of the exception thrown at the timer's `tick`.
    virtual std::string ThrownText(long tick) const { return "Probe failure at tick " + std::to_string(tick) + "."; }
    // A program that ends: closing its window ends it with an exit code (a
    // page's program is not closed; its tab goes).
    virtual bool Ends() const { return true; }
    // Its error box is modal: while the box is open the window waits to be
    // shown (a page's dialog is shown over a canvas that goes on).
    virtual bool BoxHoldsTheWindowBack() const { return true; }
};

} // namespace editions
