// The description format, the angle step, the floating-point setting and
// the application title, checked without a window.
#include "Unit1.h"
#include "platform/ApplicationTitle.h"
#include "platform/Description.h"
#include "platform/qt/DisplayCheck.h"
#include "platform/FloatingPoint.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#if defined(__i386__) || defined(__x86_64__)
#include <fpu_control.h>
#endif

TEST(Angles, StepByThreeAndStayWithinAFullTurn)
{
    const std::pair<int, int> steps[] = {{0, 3}, {87, 90}, {356, 359}, {357, 0}, {358, 1}, {359, 2}};
    for (const auto& [angle, next] : steps)
        EXPECT_EQ(NextAngle(angle), next) << angle;

    // Days of ticks later the angle is still an exact multiple of 3 below 360,
    // the same as the unreduced angle modulo 360.
    std::int32_t angle = 0;
    const long long ticks = 6'000'000; // past 2^24 degrees
    for (long long tick = 0; tick < ticks; ++tick)
        angle = NextAngle(angle);
    EXPECT_EQ(angle, (ticks * 3) % 360);
    EXPECT_EQ(static_cast<float>(NextAngle(angle)) - static_cast<float>(angle), 3.0f);
}

TEST(FloatingPoint, EveryExceptionIsMasked)
{
    feenableexcept(FE_DIVBYZERO | FE_INVALID | FE_OVERFLOW);
    MaskFloatingPointExceptions();
    EXPECT_EQ(fegetexcept(), 0);
#if defined(__i386__) || defined(__x86_64__)
    fpu_control_t controlWord;
    _FPU_GETCW(controlWord);
    // Bit 6 is reserved and reads back as set on current processors.
    EXPECT_EQ(controlWord & 0x1F3F, 0x133F);
#endif
    // These would end the process with SIGFPE if any exception were enabled.
    volatile double zero = 0.0, huge = 1e308;
    EXPECT_TRUE(std::isinf(1.0 / zero));
    EXPECT_TRUE(std::isnan(zero / zero));
    EXPECT_TRUE(std::isinf(huge * huge));
    volatile long double extended = 1.0L / zero;
    EXPECT_TRUE(std::isinf(extended));
}

TEST(Description, ReadsNestedObjectsAndRejectsBrokenText)
{
    const TDescribedObject form = ParseDescription(R"(# comment
object Form1
  Caption = C Новым = годом
  Left = 242
  object Timer1
    Interval = 50
  end
end
)");
    EXPECT_EQ(form.Name, "Form1");
    ASSERT_EQ(form.Properties.size(), 2u);
    EXPECT_EQ(form.Properties[0], (std::pair<std::string, std::string>{"Caption", "C Новым = годом"}));
    ASSERT_EQ(form.Children.size(), 1u);
    EXPECT_EQ(form.Children[0].Name, "Timer1");
    EXPECT_EQ(form.Children[0].Properties[0].second, "50");

    for (const char* broken : {"", "object A\n", "end\n", "Left = 1\n", "object A\nend\nobject B\nend\n", "object A\n junk\nend\n"})
        EXPECT_THROW(ParseDescription(broken), EDescriptionError) << broken;

    // The window's own description reads the same with Windows' line ends,
    // as a checkout may give it.
    const std::string lines = testsupport::ReadFileText(GREETING_SOURCE_DIR "/res/Unit1.form");
    ASSERT_FALSE(lines.empty());
    std::string windowsLines;
    for (const char c : lines)
        windowsLines += c == '\n' ? std::string("\r\n") : std::string(1, c);
    EXPECT_EQ(ParseDescription(windowsLines), ParseDescription(lines));
}

// Which desktop the program says it cannot reach, with the machine's
// answers made up: a reachable X server, compositor, and Wayland plugin.
TEST(DisplayCheck, NamesWhatCannotBeReachedInTheOrderQtTriesIt)
{
    struct Case {
        TDisplaySetting setting;
        bool x11, wayland, plugin;
        std::string problem; // empty: the program goes on
    };
    const std::string noX = "cannot open the display \":0\"";
    const std::string noWayland = "cannot connect to the Wayland display \"w\": refused";
    const std::string noPlugin = "the Wayland display \"w\" needs Qt's Wayland platform plugin (package qt6-wayland)";
    const Case cases[] = {
        {{"", ":0", "", ""}, true, false, false, ""},
        {{"", ":0", "", ""}, false, true, true, noX},                    // no Wayland asked for
        {{"", ":0", "w", ""}, false, true, true, ""},
        {{"", ":0", "w", ""}, true, false, true, ""},                   // Qt falls back to X
        {{"", ":0", "w", ""}, false, false, true, noWayland + "; " + noX},
        {{"", ":0", "w", ""}, false, true, false, noPlugin + "; " + noX},
        {{"", ":0", "", "wayland"}, false, false, true, noWayland + "; " + noX},
        {{"wayland", ":0", "w", ""}, true, false, true, noWayland},       // no fallback when one is named
        {{"xcb", ":0", "w", ""}, false, true, true, noX},
        {{"wayland-egl;xcb", ":0", "w", ""}, false, true, false, noPlugin + "; " + noX},
        {{"offscreen", "", "", ""}, false, false, false, ""},
    };
    for (const Case& c : cases) {
        const TDisplayProbes probes{
            [&](const TDisplaySetting&) { return c.x11 ? std::string() : "cannot open the display \":0\""; },
            [&](const TDisplaySetting&) {
                return c.wayland ? std::string() : "cannot connect to the Wayland display \"w\": refused";
            },
            [&] { return c.plugin; }};
        EXPECT_EQ(DisplayProblem(c.setting, probes), c.problem)
            << "QT_QPA_PLATFORM=" << c.setting.Platform << " WAYLAND_DISPLAY=" << c.setting.WaylandDisplay
            << " XDG_SESSION_TYPE=" << c.setting.SessionType << " x11 " << c.x11 << " wayland " << c.wayland;
    }
}

TEST(ApplicationTitle, IsTheFileNameCutAtItsFirstDotWithTheRestLowerCase)
{
    const struct {
        const char* path;
        const char* title;
    } cases[] = {
        {"/usr/local/bin/greeting", "greeting"},
        {"greeting", "greeting"},
        {"/opt/GREETING.BIN", "Greeting"},
        {"/home/me/My.Greeting.v2", "My"},
        {"/a.b/c.d/NewYear", "Newyear"},
        {"/usr/bin/.hidden", ""},
        {"/tmp/ПРИВЕТ.exe", "Привет"},
        {"/tmp/ÉCOLE", "École"},
        {"/tmp/greeting-probe", "greeting-probe"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ApplicationTitleFromPath(c.path), c.title) << c.path;
}
