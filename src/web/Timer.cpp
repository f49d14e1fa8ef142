// The timer in a web page: the browser's interval timer. A browser never
// queues up missed interval callbacks, so late ticks merge.
#include "platform/Application.h"
#include "platform/Timer.h"

#include <emscripten.h>
#include <emscripten/html5.h>

namespace {
// Shared by all timers, but read only when UpdateTimer is about to start one; timers already
// running keep ticking.
bool failToStart = false;
}

struct TTimer::Impl {
    TTimer& owner;
    unsigned interval = 1000;
    bool enabled = true;
    TNotifyEvent onTimer;
    // Zero means no interval is running.
    long timerId = 0;
};

TTimer::TTimer() : impl(std::make_unique<Impl>(Impl{*this})) {}

TTimer::~TTimer()
{
    // The browser holds a raw pointer to Impl, so the interval must end before Impl is freed.
    if (impl->timerId != 0)
        emscripten_clear_interval(impl->timerId);
}

void TTimer::SetInterval(unsigned milliseconds)
{
    impl->interval = milliseconds;
    UpdateTimer();
}

void TTimer::SetEnabled(bool enabled)
{
    impl->enabled = enabled;
    UpdateTimer();
}

void TTimer::SetOnTimer(TNotifyEvent handler)
{
    impl->onTimer = std::move(handler);
    UpdateTimer();
}

void TTimer::SetFailToStartForTesting(bool fail) { failToStart = fail; }

void TTimer::UpdateTimer()
{
    // Any setter call restarts the wait from zero, even with an unchanged value. Resetting the id
    // first keeps it truthful if the code below returns or throws.
    if (impl->timerId != 0) {
        emscripten_clear_interval(impl->timerId);
        impl->timerId = 0;
    }
    if (!impl->enabled || impl->interval == 0 || !impl->onTimer)
        return;
    if (failToStart)
        throw EOutOfResources("Not enough timers available");
    impl->timerId = emscripten_set_interval(
        [](void* data) {
            auto& timer = *static_cast<Impl*>(data);
            // During shutdown ticks are dropped, though the interval itself keeps running.
            if (timer.onTimer && !Application->ShuttingDown())
                Application->Dispatch(timer.onTimer, &timer.owner, "OnTimer");
        },
        impl->interval, impl.get());
}
