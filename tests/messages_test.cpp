// The application object's text rules: the error box's full stop and the
// title made from the executable's name.
#include "platform/ApplicationTitle.h"
#include "platform/ErrorTexts.h"

#include <gtest/gtest.h>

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
