#pragma once
// The greeting on an X display with openbox, as the tests drive it: its
// windows found by their names, looked at with screenshots, handled with
// xdotool as a user's hands would.
#include "edition.h"
#include "greeting_run.h"

#include <iostream>

namespace desktop {

class X11Run : public editions::TRun {
public:
    X11Run(const Display& display, GreetingOptions options, editions::Duration deadline)
        : display(display), deadline(deadline), greeting(display, std::move(options))
    {
    }

    bool WindowShown() override { return WindowExists(display, CaptionPattern); }
    Image ClientArea() override { return Screenshot(display, Window()); }
    std::vector<editions::TEvent> Events() override { return editions::ParseTrace(greeting.Trace()); }
    bool TicksReach(std::size_t total) override
    {
        return editions::Within(deadline, [&] { return greeting.Count("OnTimer end") >= total; });
    }
    void Minimise() override { display.Run({"xdotool", "windowminimize", Window()}); }
    void Restore() override { display.Run({"xdotool", "windowactivate", Window()}); }
    void Close() override
    {
        const CommandResult pressed =
            display.Run({"xdotool", "windowactivate", "--sync", Window(), "key", "--clearmodifiers", "alt+F4"});
        if (pressed.exitCode != 0)
            std::cerr << "xdotool could not press Alt+F4 (exit code " << pressed.exitCode << "): " << pressed.output
                      << pressed.errors << "\n";
    }
    bool BoxShown(const std::string& caption) override
    {
        if (!WindowExists(display, "^" + caption + "$"))
            return false;
        boxCaption = caption;
        return true;
    }
    // What Ctrl+C in the box copies.
    std::optional<std::string> BoxText() override
    {
        const std::string box = WaitForWindow(display, "^" + boxCaption + "$", deadline);
        return box.empty() ? std::nullopt : std::optional(CopyFromBox(display, box));
    }
    void DismissBox() override
    {
        const std::string box = WaitForWindow(display, "^" + boxCaption + "$", deadline);
        display.Run({"xdotool", "windowactivate", "--sync", box, "key", "Return"});
    }
    std::optional<int> ExitCode() override { return greeting.Proc().Wait(deadline); }

private:
    // Found once it is there; the same window for the whole run.
    const std::string& Window()
    {
        if (window.empty())
            window = WaitForWindow(display, CaptionPattern, deadline);
        return window;
    }

    const Display& display;
    editions::Duration deadline;
    Greeting greeting;
    std::string window, boxCaption;
};

// The greeting built for this machine on the tests' display; `command`
// starts it another way (under an emulator).
class X11Edition : public editions::TEdition {
public:
    std::unique_ptr<editions::TRun> Start(const editions::TStartSettings& settings) override
    {
        return std::make_unique<X11Run>(Desktop(),
                                        GreetingOptions{.stopTicks = settings.StopTicks,
                                                        .throwTick = settings.ThrowTick,
                                                        .failTimer = settings.FailTimer,
                                                        .folder = settings.Folder,
                                                        .command = Command()},
                                        Deadline());
    }

protected:
    virtual std::vector<std::string> Command() const { return {}; }
};

} // namespace desktop
