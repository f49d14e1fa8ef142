#pragma once
// Driving a program on the headless layer: the greeting with no screen, no
// display server and no desktop. The program runs on a thread of its own,
// as it would on its main thread; whoever drives it is its user and its
// clock: it sets the client area's size, advances the clock (the timers'
// ticks come from it), minimises, restores and closes the window, reads
// and dismisses the error boxes, and reads the frames the program
// presents. Every call returns once the program has done what it was
// asked and waits for its next event.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace headless {

// A presented frame: RGB bytes, rows from the top row down, no padding.
struct TFrame {
    int Width = 0, Height = 0;
    std::vector<std::uint8_t> Rgb;
    const std::uint8_t* At(int x, int y) const { return &Rgb[(static_cast<std::size_t>(y) * Width + x) * 3]; }
};

// An open error box: what it says.
struct TBox {
    std::string Caption, Text;
};

struct TStart {
    void (*Program)() = nullptr; // the program's body, as main runs it
    std::string ProgramPath = "greeting";
    // The client area; the window description's size unless given.
    std::optional<std::pair<int, int>> ClientSize;
    // Whether the system has platform timers to give.
    bool TimersAvailable = true;
};

class TSession {
public:
    explicit TSession(const TStart& start);
    // Closes the window if the program still runs, and waits for its end.
    ~TSession();
    TSession(const TSession&) = delete;
    TSession& operator=(const TSession&) = delete;

    // The clock moves on by `ms`: each timer whose next tick falls due
    // ticks once, however many ticks fell due meanwhile (they merge).
    void Advance(int ms);
    // The client area takes this size, as a user dragging the frame.
    void Resize(int width, int height);
    void Minimise();
    void Restore();
    // The window's close button; a window disabled under an error box
    // takes no clicks: false.
    bool Close();
    // Dismisses the topmost error box; false when none is open.
    bool DismissBox();

    bool Running() const;
    // The program's exit code once it has ended.
    std::optional<int> ExitCode() const;
    // Waits for the program's end (after Close, or a failed start).
    int Wait();

    std::vector<TBox> Boxes() const;
    bool WindowShown() const;
    // The last frame presented, and how many have been.
    TFrame Frame() const;
    // The same, into `frame`, whose memory it uses again: for a driver
    // that reads every frame.
    void Frame(TFrame& frame) const;
    long FramesPresented() const;
    // The client area's size as the window has it.
    std::pair<int, int> ClientSize() const;

    struct Shared;

private:
    // Hands `action` to the program and waits until it has been done and
    // the program waits for its next event again (or has ended).
    void Call(std::function<void()> action);
    std::shared_ptr<Shared> shared;
};

} // namespace headless
