// The error boxes' texts: the full stop after a message, and the class an
// Application Error box names.
#include "platform/ErrorTexts.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <string>
#include <typeinfo>

// Declared at global scope, so its name must come out without a qualifier.
struct EGlobalError : std::runtime_error {
    using runtime_error::runtime_error;
};
namespace outer {
// A class inside a class inside a namespace: both qualifiers have to appear in the text.
struct Holder {
    struct ENestedError : std::runtime_error {
        using runtime_error::runtime_error;
    };
};
} // namespace outer
namespace {
struct EHiddenError : std::runtime_error {
    using runtime_error::runtime_error;
};
template <int N> struct ETemplatedError : std::runtime_error {
    using runtime_error::runtime_error;
};
} // namespace

// The last byte decides: above 0x2E a full stop is added, otherwise the text stays as it is, so
// '!' (0x21) and ')' (0x29) get none. The Cyrillic text ends in byte 0xBC, which counts as above
// only when compared as unsigned.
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

TEST(ApplicationErrorText, NamesTheClassAsWrittenWhereverItIsDeclared)
{
    // The name from typeid differs between compilers, so the expected text is taken from it at run
    // time.
    const std::string templated = typeid(ETemplatedError<3>).name();
    const struct {
        std::string text, className;
    } cases[] = {
        {ApplicationErrorText(EGlobalError("m"), "g"), "EGlobalError"},
        {ApplicationErrorText(outer::Holder::ENestedError("m"), "g"), "outer::Holder::ENestedError"},
        {ApplicationErrorText(EHiddenError("m"), "g"), "(anonymous namespace)::EHiddenError"},
        {ApplicationErrorText(std::bad_alloc(), "g"), "std::bad_alloc"},
        // A form the class names here never take: as the compiler names it.
        {ApplicationErrorText(ETemplatedError<3>("m"), "g"), templated},
    };
    // Only the first line is compared; the message "m" after the line break plays no part. Without
    // a line break, find gives npos and the whole text is compared, which then fails.
    for (const auto& c : cases)
        EXPECT_EQ(c.text.substr(0, c.text.find('\n')), "Exception " + c.className + " in module g.");
}
