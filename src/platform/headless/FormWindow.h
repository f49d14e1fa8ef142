#pragma once
// The headless layer's own: a form's window with no screen, the program's
// side of the session (its loop and its clock), shared by the layer's
// sources only.
#ifndef GREETING_HEADLESS_LAYER
#error "FormWindow.h is private to the headless window layer"
#endif
#include "Session.h"
#include "platform/GLSurface.h"
#include "platform/Layer.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

namespace headless {

// What the driver and the program share. The program writes what the
// driver may read under `lock`; the driver's requests run on the program's
// thread, in its loop.
struct TSession::Shared {
    TStart start;

    mutable std::mutex lock;
    std::condition_variable changed;
    std::deque<std::function<void()>> requests;
    long posted = 0, taken = 0;
    bool waiting = false; // for its next event
    bool finished = false;
    int exitCode = 0;

    std::vector<TBox> boxes; // the topmost last
    bool shown = false;
    std::pair<int, int> clientSize{0, 0};
    TFrame frame;
    long frames = 0;

    std::thread program;

    // The program's own, used on its thread alone, new with each session:
    // the clock its timers tick on (ms since its start), the timers, and
    // the GL surface and context current.
    struct TTimerState {
        TTimer* timer;
        std::int64_t interval;
        std::int64_t due;
    };
    std::int64_t now = 0;
    std::uintptr_t lastTimer = 0;
    std::map<std::uintptr_t, TTimerState> timers;
    ::TWindowSurface* currentSurface = nullptr;
    ::TRenderContext* currentContext = nullptr;
};

// The session of the program on this thread; none once its program has
// ended.
TSession::Shared& Current();
TSession::Shared* CurrentOrNone();

// Changes what the driver sees, under the lock.
void Publish(const std::function<void(TSession::Shared&)>& change);

// Runs the program's events until `done` says so: a paint that is due,
// then the driver's next request, and so on.
void DispatchUntil(const std::function<bool()>& done);

// The platform's clock, in ms since the program started; the driver moves
// it on, and the timers that fall due tick.
void AdvanceClock(int ms);

// The GL surface follows the form's client area (GLSurface.cpp).
void FitSurfaceToClient(TForm& form);

class THeadlessFormWindow final : public TFormWindow {
public:
    explicit THeadlessFormWindow(TForm& form) : form(form) {}

    void SetCaption(const std::string& text) override { caption = text; }
    void SetColour(const std::string& colour) override;
    void SetIcon(const std::string& resourceName) override;
    void Create(const TBounds& bounds) override;
    int ClientWidth() const override { return width; }
    int ClientHeight() const override { return height; }
    void Invalidate() override { paintPending = true; }
    bool CanDraw() const override { return shown && !minimised; }
    void BeforeDrawing() override { FitSurfaceToClient(form); }
    void Show() override;
    void Hide() override;
    void Destroy() override {}

    // What the driver does to it.
    void Resize(int newWidth, int newHeight);
    void Minimise();
    void Restore();
    // The paint the window has asked for, where it can be drawn.
    void PaintIfDue();

private:
    void PublishState();

    TForm& form;
    std::string caption;
    int width = 0, height = 0;
    bool shown = false, minimised = false, paintPending = false;
};

} // namespace headless
