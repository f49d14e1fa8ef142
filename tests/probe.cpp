// The greeting with a test observer attached. Linked with the program's own
// main and window; it watches the handlers through the layer's event hook
// and, as the environment asks, stops the timer or throws from a handler.
//
//   GREETING_PROBE_TRACE=FILE     one line per handler: "<event> <begin|end> <AngleY> <AngleZ> <W>x<H> <ms>",
//                                 ms on the program's own monotonic clock; in a web page, which has
//                                 no files to write, the page keeps the text (Module.probeTrace)
//   GREETING_PROBE_STOP_TICKS=N   disable Timer1 after N ticks (0: right after FormCreate)
//   GREETING_PROBE_THROW_TICK=N   the N-th tick throws before the handler runs
//   GREETING_PROBE_BLOCK_TICK=N   the N-th tick keeps the loop busy for one second
//   GREETING_PROBE_FAIL_TIMER=1   no platform timer can be started
#include "Unit1.h"
#include "platform/Application.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <thread>


namespace {

bool tracing = false;
#ifndef __EMSCRIPTEN__
FILE* trace = nullptr;
#endif
const auto started = std::chrono::steady_clock::now();
long stopAfterTicks = -1;
long throwAtTick = -1;
long blockAtTick = -1;
long ticks = 0;
#if defined(__i386__) || defined(__x86_64__)
// Bit 6 of the x87 control word is reserved and reads back as set.
constexpr unsigned FpuMeaningfulBits = 0x1F3F;
#endif

#ifdef __EMSCRIPTEN__
// The page keeps the trace (probe.js).
extern "C" void GreetingProbeTrace(const char* text);
#endif

void Trace(const std::string& line)
{
#ifdef __EMSCRIPTEN__
    GreetingProbeTrace(line.c_str());
#else
    if (trace) {
        std::fputs(line.c_str(), trace);
        std::fflush(trace);
    }
#endif
}

std::string Printed(const char* format, auto... values)
{
    char text[256];
    std::snprintf(text, sizeof text, format, values...);
    return text;
}

long EnvNumber(const char* name)
{
    const char* value = std::getenv(name);
    return value ? std::strtol(value, nullptr, 10) : -1;
}

void Observe(const char* eventName, TObject*, bool after)
{
    const std::string event = eventName;
    if (event == "OnTimer" && !after && ++ticks == throwAtTick)
        throw std::runtime_error("Probe failure at tick " + std::to_string(ticks));
    if (event == "OnTimer" && after && ticks == blockAtTick)
        std::this_thread::sleep_for(std::chrono::seconds(1));

    if (tracing) {
        const int width = Form1 ? Form1->ClientWidth() : 0;
        const int height = Form1 ? Form1->ClientHeight() : 0;
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
        Trace(Printed("%s %s %d %d %dx%d %.1f\n", eventName, after ? "end" : "begin", AngleY, AngleZ, width, height, ms));
#if defined(__i386__) || defined(__x86_64__)
        if (event == "OnCreate" && !after) {
            unsigned short controlWord = 0;
            __asm__ volatile("fnstcw %0" : "=m"(controlWord));
            Trace(Printed("fpu %#x\n", static_cast<unsigned>(controlWord & FpuMeaningfulBits)));
        }
#endif
    }

    const bool stopNow = (event == "OnCreate" && after && stopAfterTicks == 0) ||
                         (event == "OnTimer" && after && ticks == stopAfterTicks);
    if (stopNow && Form1 && Form1->Timer1)
        Form1->Timer1->SetEnabled(false);
}

const bool installed = [] {
    if (const char* path = std::getenv("GREETING_PROBE_TRACE")) {
#ifndef __EMSCRIPTEN__
        trace = std::fopen(path, "w");
#endif
        tracing = true;
    }
    stopAfterTicks = EnvNumber("GREETING_PROBE_STOP_TICKS");
    throwAtTick = EnvNumber("GREETING_PROBE_THROW_TICK");
    blockAtTick = EnvNumber("GREETING_PROBE_BLOCK_TICK");
    if (EnvNumber("GREETING_PROBE_FAIL_TIMER") == 1)
        TTimer::SetFailToStartForTesting(true);
    TApplication::SetEventObserverForTesting(Observe);
    return true;
}();

} // namespace
