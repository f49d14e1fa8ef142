// The greeting under long or rough use: many resizes, many minimise and
// restore cycles, an error box left open, the X server going away.
#include "greeting_run.h"
#include "screen_checks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>

using namespace desktop;

namespace {

bool EndsWithPaint(const Greeting& greeting)
{
    const auto lines = greeting.Trace();
    return !lines.empty() && lines.back().rfind("OnPaint end", 0) == 0;
}

} // namespace

TEST(Endurance, ResizeStormLeavesTheCubeUndistortedAndMemoryFlat)
{
    Greeting greeting(Desktop(), {.stopTicks = 0});
    const std::string window = GreetingWindow();
    ASSERT_TRUE(Eventually([&] { return EndsWithPaint(greeting); }));
    // Warm up at the largest size of the storm, so that buffers the GL
    // driver keeps for the biggest frame are not counted as growth.
    Desktop().Run({"xdotool", "windowsize", window, "900", "700"});
    ASSERT_TRUE(Eventually([&] { return greeting.Count("OnResize end 0 0 900x700") > 0; }));
    ASSERT_TRUE(Eventually([&] { return EndsWithPaint(greeting); }));
    std::this_thread::sleep_for(200ms);
    const long before = greeting.Proc().ResidentKiB();

    std::mt19937 random(2012);
    std::vector<std::string> storm = {"xdotool"};
    for (int i = 0; i < 200; ++i) {
        // X has no window of zero width or height: its smallest is one pixel.
        const int width = i % 10 == 3 ? 1 : 1 + static_cast<int>(random() % 900);
        const int height = i % 10 == 7 ? 1 : 1 + static_cast<int>(random() % 700);
        storm.insert(storm.end(), {"windowsize", window, std::to_string(width), std::to_string(height)});
        if (i % 20 == 19) {
            Desktop().Run(storm);
            storm = {"xdotool"};
            std::this_thread::sleep_for(50ms);
        }
    }
    EXPECT_TRUE(greeting.Proc().Running());

    // The last size reported is the last one asked for, and a paint came
    // after it (under load, exposes from the storm may bring several).
    Desktop().Run({"xdotool", "windowsize", window, "400", "400"});
    std::vector<std::string> lines;
    ASSERT_TRUE(Eventually([&] {
        lines = greeting.Trace();
        const auto lastResize = std::find_if(lines.rbegin(), lines.rend(),
                                             [](const std::string& line) { return line.rfind("OnResize end", 0) == 0; });
        return lastResize != lines.rend() && lastResize->rfind("OnResize end 0 0 400x400", 0) == 0 &&
               lines.back().rfind("OnPaint end", 0) == 0;
    })) << "the trace ends: " << [&] {
        std::string last;
        for (size_t i = lines.size() > 8 ? lines.size() - 8 : 0; i < lines.size(); ++i)
            last += lines[i] + " | ";
        return last;
    }();
    ExpectOnScreen([&] { return SteadyScreenshot(Desktop(), window); }, [](const Image& image) {
        ASSERT_EQ(image.width, 400);
        ASSERT_EQ(image.height, 400);
        ExpectFrontFaceInMiddleThird(image);
    });

    const long after = greeting.Proc().ResidentKiB();
    std::printf("resident: %ld KiB before the storm, %ld KiB after\n", before, after);
    EXPECT_LT(after - before, 4 * 1024) << before << " KiB before, " << after << " KiB after";
}

TEST(Endurance, FiftyMinimiseRestoreCyclesStopAndResumeDrawing)
{
    Greeting greeting(Desktop());
    const std::string window = GreetingWindow();
    ASSERT_TRUE(Eventually([&] { return greeting.Count("OnPaint end") > 2; }));
    for (int cycle = 0; cycle < 50; ++cycle) {
        SCOPED_TRACE("cycle " + std::to_string(cycle));
        Desktop().Run({"xdotool", "windowminimize", window});
        ASSERT_TRUE(Eventually([&] { return !WindowExists(Desktop(), CaptionPattern); }, 5s));
        std::this_thread::sleep_for(60ms); // a paint already queued may still land
        const size_t paints = greeting.Count("OnPaint");
        const size_t ticks = greeting.Count("OnTimer end");
        ASSERT_TRUE(Eventually([&] { return greeting.Count("OnTimer end") >= ticks + 3; }, 5s)) << "the timer stopped";
        EXPECT_EQ(greeting.Count("OnPaint"), paints) << "drew while minimised";

        Desktop().Run({"xdotool", "windowactivate", window});
        ASSERT_TRUE(Eventually([&] { return greeting.Count("OnPaint end") > paints / 2 + 1; }, 5s)) << "no paint after restoring";
    }
    EXPECT_EQ(greeting.Count("OnResize"), 2u) << "only the first show and the frame fitting resize";
}

TEST(Endurance, AnErrorBoxLeftOpenKeepsTheTicksComing)
{
    Greeting greeting(Desktop(), {.folder = TemporaryFolder()}); // no images folder
    const std::string box = WaitForWindow(Desktop(), "^greeting-probe$");
    ASSERT_FALSE(box.empty());
    // Ten seconds on the program's own clock, from the fifth tick on: the
    // first ones wait while the box is made, and as the timer keeps to its
    // schedule, a window that began at a late tick would hold more.
    constexpr size_t first = 4;
    std::vector<double> times;
    ASSERT_TRUE(Eventually([&] {
        times = greeting.Times("OnTimer end");
        return times.size() > first && times.back() - times[first] >= 10000;
    }, 30s));
    const size_t ticks = static_cast<size_t>(std::count_if(times.begin() + first, times.end(),
                                                           [&](double ms) { return ms <= times[first] + 10000; }));
    EXPECT_GE(ticks, 150u) << "about 200 ticks in 10 s";
    EXPECT_LE(ticks, 202u) << "ticks came faster than one every 50 ms";
    EXPECT_EQ(greeting.Count("OnPaint"), 0u) << "nothing drawn before the window shows";

    Desktop().Run({"xdotool", "windowactivate", "--sync", box, "key", "Return"});
    const std::string window = GreetingWindow();
    ASSERT_FALSE(window.empty());
    ASSERT_TRUE(Eventually([&] { return greeting.Count("OnPaint end") > 5; }));
    // The first frame shows the angles all the ticks so far have reached.
    long ticksBefore = 0;
    for (const editions::TEvent& event : greeting.Events()) {
        if (event.Name == "OnTimer" && event.End)
            ++ticksBefore;
        if (event.Name == "OnPaint" && !event.End) {
            EXPECT_GE(ticksBefore, long(ticks));
            EXPECT_EQ(event.AngleY, 3 * ticksBefore % 360);
            break;
        }
    }
}

TEST(Endurance, TheXServerGoingAwayEndsTheProgramWithAMessage)
{
    auto display = std::make_unique<Display>(false);
    Greeting greeting(*display, {.probe = false});
    ASSERT_FALSE(WaitForWindow(*display, CaptionPattern).empty());
    std::this_thread::sleep_for(300ms);
    display.reset(); // the server ends
    const auto exitCode = greeting.Proc().Wait(10s);
    ASSERT_TRUE(exitCode.has_value()) << "still running without its X server";
    EXPECT_NE(*exitCode, 0);
    EXPECT_LT(*exitCode, 128) << "ended by a signal";
    const std::string message = greeting.Proc().Stderr();
    EXPECT_NE(message.find("X11 connection broke"), std::string::npos) << message;
}
