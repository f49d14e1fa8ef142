// The timer in a web page: the browser's interval timer. A browser never
// queues up missed interval callbacks, so late ticks merge.
#include "platform/Application.h"
#include "platform/Timer.h"

#include <emscripten.h>
#include <emscripten/html5.h>

struct TTimer::Impl {
    TTimer& owner;
    long timerId = 0;
};

TTimer::TTimer() : impl(std::make_unique<Impl>(Impl{*this})) {}

TTimer::~TTimer()
{
    if (impl->timerId != 0)
        emscripten_clear_interval(impl->timerId);
}

void TTimer::UpdateTimer()
{
    if (impl->timerId != 0) {
        emscripten_clear_interval(impl->timerId);
        impl->timerId = 0;
    }
    if (!enabled || interval == 0 || !onTimer)
        return;
    if (failToStart)
        throw EOutOfResources("Not enough timers available");
    impl->timerId = emscripten_set_interval(
        [](void* data) {
            auto& timer = *static_cast<Impl*>(data);
            if (timer.owner.onTimer && !Application->ShuttingDown())
                Application->Dispatch(timer.owner.onTimer, &timer.owner, "OnTimer");
        },
        interval, impl.get());
}
