// The error box's text rule: the full stop after a message.
#include "platform/ErrorTexts.h"

#include <gtest/gtest.h>

#include <stdexcept>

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

TEST(ApplicationErrorText, NamesTheClassAndTheModuleWithAFullStopThenTheMessage)
{
    EXPECT_EQ(ApplicationErrorText(std::runtime_error("Error reading Timer1.OnTimer: Not enough timers available"),
                                   "greeting.exe"),
              "Exception std::runtime_error in module greeting.exe.\n"
              "Error reading Timer1.OnTimer: Not enough timers available.");
}
