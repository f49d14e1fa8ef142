// The application object's text rules, the description format, the angle
// step and the floating-point setting, checked without a window.
#include "Unit1.h"
#include "platform/Description.h"
#include "platform/FloatingPoint.h"
#include "platform/Messages.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#if defined(__i386__) || defined(__x86_64__)
#include <fpu_control.h>
#endif

TEST(ErrorBoxText, AddsAFullStopOnlyAfterBytesAboveTheFullStop)
{
    const struct {
        const char* message;
        const char* shown;
    } cases[] = {
        {"", ""},
        {"Stream read error", "Stream read error."},
        {"Bitmap image is not valid.", "Bitmap image is not valid."},
        {"ends in a space ", "ends in a space "},
        {"Happy New Year!", "Happy New Year!"},
        {"(note)", "(note)"},
        {"a comma,", "a comma,"},    // ',' is 0x2C, below '.'
        {"a slash/", "a slash/."},   // '/' is 0x2F, just above
        {"code 12", "code 12."},
        {"С Новым годом", "С Новым годом."}, // UTF-8 continuation byte
        {"line\n", "line\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ErrorBoxText(c.message), c.shown) << '"' << c.message << '"';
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
        EXPECT_THROW(ParseDescription(broken), EReadError) << broken;
}
