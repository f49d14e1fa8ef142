// Platform timers on the driver's clock: a timer ticks when the clock has
// passed its next tick, once however many fell due meanwhile, and keeps to
// its schedule after that.
#include "FormWindow.h"

#include "platform/Timer.h"

#include <cstdint>
#include <map>

namespace {

struct TPlatformTimer {
    TTimer* timer;
    std::int64_t interval;
    std::int64_t due;
};

std::int64_t now = 0;
std::uintptr_t lastHandle = 0;
std::map<std::uintptr_t, TPlatformTimer> timers;

} // namespace

std::uintptr_t layer::StartPlatformTimer(TTimer& timer, unsigned interval)
{
    if (!headless::Current().start.TimersAvailable)
        return 0;
    timers[++lastHandle] = {&timer, interval, now + interval};
    return lastHandle;
}

void layer::StopPlatformTimer(std::uintptr_t handle) { timers.erase(handle); }

void headless::AdvanceClock(int ms)
{
    now += ms;
    std::vector<std::uintptr_t> handles;
    for (const auto& [handle, timer] : timers)
        handles.push_back(handle);
    for (const std::uintptr_t handle : handles) {
        const auto found = timers.find(handle); // a tick may stop another timer
        if (found == timers.end() || now < found->second.due)
            continue;
        TPlatformTimer& timer = found->second;
        timer.due += timer.interval * ((now - timer.due) / timer.interval + 1);
        timer.timer->Tick();
    }
}
