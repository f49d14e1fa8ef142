// The timer, the same in every window layer but for starting and stopping
// the platform's own timer.
#include "Timer.h"

#include "Application.h"
#include "Layer.h"

TTimer::~TTimer()
{
    // The platform timer was started with a reference to this object, so it must not outlive it.
    if (platformTimer != 0)
        layer::Platform.StopPlatformTimer(platformTimer);
}

void TTimer::SetInterval(unsigned milliseconds)
{
    interval = milliseconds;
    UpdateTimer();
}

void TTimer::SetEnabled(bool enabled)
{
    this->enabled = enabled;
    UpdateTimer();
}

void TTimer::SetOnTimer(TNotifyEvent handler)
{
    onTimer = std::move(handler);
    UpdateTimer();
}

void TTimer::SetFailToStartForTesting(bool fail) { failToStart = fail; }

// Each setter ends here, so even setting the same value again restarts the interval from its
// beginning.
void TTimer::UpdateTimer()
{
    if (platformTimer != 0) {
        layer::Platform.StopPlatformTimer(platformTimer);
        // Cleared before the return and the throw below, so a stopped handle is never stopped
        // twice.
        platformTimer = 0;
    }
    if (!enabled || interval == 0 || !onTimer)
        return;
    platformTimer = failToStart ? 0 : layer::Platform.StartPlatformTimer(*this, interval);
    // The settings stay as set; the next setter call tries again.
    if (platformTimer == 0)
        throw EOutOfResources("Not enough timers available");
}

void TTimer::Tick()
{
    // A tick still delivered after the timer was stopped is dropped here.
    if (platformTimer != 0 && onTimer && !Application->ShuttingDown())
        Application->Dispatch(onTimer, this, "OnTimer");
}

void layer::ReportTimerDue(TTimer& timer) { timer.Tick(); }
