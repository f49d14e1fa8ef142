// The driver's side of a session, and the program's loop that answers it.
#include "FormWindow.h"

#include "platform/Application.h"
#include "platform/FloatingPoint.h"

#include <EGL/egl.h>

namespace headless {

namespace {
// Runs the program on a thread of its own and feeds it the driver's work one request at a time.
// Call queues a closure and sleeps; DispatchUntil, on the program's thread, paints, tests its end
// condition, then takes one request and runs it. `waiting`, `posted` and `taken`, guarded by the
// shared lock, tell the driver when its request is over. This pointer is set per thread for the
// length of the program's run, so code there finds its own session.
thread_local TSession::Shared* current = nullptr;

// The windows that are shown and to be painted are the main form's.
void PaintIfDue()
{
    if (TForm* form = layer::MainForm(); form && !layer::ShuttingDown())
        layer::WindowOf<THeadlessFormWindow>(*form).PaintIfDue();
}

void RunTheProgram(const std::shared_ptr<TSession::Shared>& shared)
{
    current = shared.get();
    MaskFloatingPointExceptions();
    // A copy, because argv needs writable characters and `start` keeps the path as given.
    std::string path = shared->start.ProgramPath;
    char* argv[] = {path.data(), nullptr};
    const int exitCode = RunApplication(1, argv, shared->start.Program);
    eglReleaseThread();
    current = nullptr;
    std::lock_guard lock(shared->lock);
    // Releases a driver asleep in Call or Wait: a program that ends during a request doesn't come
    // back to `waiting`.
    shared->finished = true;
    shared->exitCode = exitCode;
    shared->changed.notify_all();
}

} // namespace

TSession::Shared& Current() { return *current; }
TSession::Shared* CurrentOrNone() { return current; }

void Publish(const std::function<void(TSession::Shared&)>& change)
{
    // `change` runs with the lock held, so it must not call Publish or anything else that takes
    // this lock.
    std::lock_guard lock(current->lock);
    change(*current);
}

// May nest: when a request runs a loop of its own, that inner loop sets `waiting`, and the
// driver's Call returns while the request is still on the stack.
void DispatchUntil(const std::function<bool()>& done)
{
    TSession::Shared& shared = Current();
    for (;;) {
        PaintIfDue();
        if (done())
            return;
        std::function<void()> request;
        {
            std::unique_lock lock(shared.lock);
            shared.waiting = true;
            shared.changed.notify_all();
            shared.changed.wait(lock, [&] { return !shared.requests.empty(); });
            request = std::move(shared.requests.front());
            shared.requests.pop_front();
            shared.waiting = false;
            ++shared.taken;
        }
        // Run with the lock released, since a request may itself call Publish, as DismissBox's
        // does.
        request();
    }
}

// ---- the driver ---------------------------------------------------------------

TSession::TSession(const TStart& start) : shared(std::make_shared<Shared>())
{
    shared->start = start;
    shared->program = std::thread(RunTheProgram, shared);
    std::unique_lock lock(shared->lock);
    shared->changed.wait(lock, [&] { return shared->finished || shared->waiting; });
}

TSession::~TSession()
{
    // Boxes go first, as Close refuses while one is open.
    while (DismissBox()) {
    }
    Close();
    Wait();
}

void TSession::Call(std::function<void()> action)
{
    std::unique_lock lock(shared->lock);
    if (shared->finished)
        return;
    shared->requests.push_back(std::move(action));
    const long id = ++shared->posted;
    shared->changed.notify_all();
    // `waiting` alone is not enough: it is still true from before the post. With three requests
    // taken, this one gets id 4 and returns only once `taken` is 4 and the loop waits again.
    shared->changed.wait(lock, [&] { return shared->finished || (shared->waiting && shared->taken >= id); });
}

void TSession::Advance(int ms)
{
    Call([ms] { AdvanceClock(ms); });
}

void TSession::Resize(int width, int height)
{
    Call([width, height] {
        if (TForm* form = layer::MainForm())
            layer::WindowOf<THeadlessFormWindow>(*form).Resize(width, height);
    });
}

void TSession::Minimise()
{
    Call([] {
        if (TForm* form = layer::MainForm())
            layer::WindowOf<THeadlessFormWindow>(*form).Minimise();
    });
}

void TSession::Restore()
{
    Call([] {
        if (TForm* form = layer::MainForm())
            layer::WindowOf<THeadlessFormWindow>(*form).Restore();
    });
}

bool TSession::Close()
{
    if (!Running() || !Boxes().empty())
        return false;
    Call([] {
        if (TForm* form = layer::MainForm())
            layer::ReportCloseAsked(*form);
    });
    return true;
}

bool TSession::DismissBox()
{
    if (!Running() || Boxes().empty())
        return false;
    Call([] { Publish([](Shared& state) { state.boxes.pop_back(); }); });
    return true;
}

bool TSession::Running() const
{
    std::lock_guard lock(shared->lock);
    return !shared->finished;
}

std::optional<int> TSession::ExitCode() const
{
    std::lock_guard lock(shared->lock);
    return shared->finished ? std::optional(shared->exitCode) : std::nullopt;
}

int TSession::Wait()
{
    {
        std::unique_lock lock(shared->lock);
        shared->changed.wait(lock, [&] { return shared->finished; });
    }
    // A second Wait, such as the destructor's after the driver's own, finds the thread already
    // joined.
    if (shared->program.joinable())
        shared->program.join();
    return shared->exitCode;
}

std::vector<TBox> TSession::Boxes() const
{
    std::lock_guard lock(shared->lock);
    return shared->boxes;
}

bool TSession::WindowShown() const
{
    std::lock_guard lock(shared->lock);
    return shared->shown;
}

TFrame TSession::Frame() const
{
    TFrame frame;
    Frame(frame);
    return frame;
}

void TSession::Frame(TFrame& frame) const
{
    std::lock_guard lock(shared->lock);
    frame.Width = shared->frame.Width;
    frame.Height = shared->frame.Height;
    // assign reuses the caller's memory when its capacity suffices.
    frame.Rgb.assign(shared->frame.Rgb.begin(), shared->frame.Rgb.end());
}

long TSession::FramesPresented() const
{
    std::lock_guard lock(shared->lock);
    return shared->frames;
}

std::pair<int, int> TSession::ClientSize() const
{
    std::lock_guard lock(shared->lock);
    return shared->clientSize;
}

} // namespace headless
