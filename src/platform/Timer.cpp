// The timer's settings, the same in every window layer; each layer's
// UpdateTimer starts its platform timer from them.
#include "Timer.h"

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
