// The platform timer in a web page: the browser's interval timer. A
// browser never queues up missed interval callbacks, so late ticks merge.
#include "Contract.h"
#include "platform/Timer.h"

#include <emscripten.h>
#include <emscripten/html5.h>

std::uintptr_t web::StartPlatformTimer(TTimer& timer, unsigned interval)
{
    const long id = emscripten_set_interval([](void* timer) { layer::ReportTimerDue(*static_cast<TTimer*>(timer)); }, interval, &timer);
    return static_cast<std::uintptr_t>(id);
}

void web::StopPlatformTimer(std::uintptr_t handle)
{
    emscripten_clear_interval(static_cast<long>(handle));
}
