// Platform timers on the driver's clock: a timer ticks when the clock has
// passed its next tick, once however many fell due meanwhile, and keeps to
// its schedule after that. The clock and the timers are the session's.
#include "Contract.h"
#include "FormWindow.h"

#include "platform/Timer.h"

#include <cstdint>
#include <vector>

std::uintptr_t headless::StartPlatformTimer(TTimer& timer, unsigned interval)
{
    auto& session = headless::Current();
    if (!session.start.TimersAvailable)
        return 0;
    session.timers[++session.lastTimer] = {&timer, interval, session.now + interval};
    return session.lastTimer;
}

// (A timer freed after its session's program has ended has nothing to stop.)
void headless::StopPlatformTimer(std::uintptr_t handle)
{
    if (auto* session = headless::CurrentOrNone())
        session->timers.erase(handle);
}

void headless::AdvanceClock(int ms)
{
    auto& session = Current();
    session.now += ms;
    std::vector<std::uintptr_t> handles;
    for (const auto& [handle, timer] : session.timers)
        handles.push_back(handle);
    for (const std::uintptr_t handle : handles) {
        const auto found = session.timers.find(handle); // a tick may stop another timer
        if (found == session.timers.end() || session.now < found->second.due)
            continue;
        auto& timer = found->second;
        timer.due += timer.interval * ((session.now - timer.due) / timer.interval + 1);
        layer::ReportTimerDue(*timer.timer);
    }
}
