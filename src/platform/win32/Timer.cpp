// The platform timer on Windows: SetTimer on the application window. Windows
// makes WM_TIMER only when the queue has nothing else, and never more than
// one waiting, so late ticks merge.
#include "Contract.h"
#include "platform/Timer.h"

#include "ApplicationWindow.h"

std::uintptr_t win32::StartPlatformTimer(TTimer& timer, unsigned interval)
{
    const auto id = reinterpret_cast<UINT_PTR>(&timer);
    return SetTimer(win32::ApplicationWindow(), id, interval, nullptr) != 0 ? id : 0;
}

void win32::StopPlatformTimer(std::uintptr_t handle)
{
    KillTimer(win32::ApplicationWindow(), handle);
}
