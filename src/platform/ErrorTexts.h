#pragma once
// The error box's text rule, free of Qt, so that greeting-check shows the
// same text without loading it.
#include <exception>
#include <string>
#include <string_view>

// The text the error box shows for an exception message: a full stop is
// added when the message is not empty and its last byte lies above '.'.
std::string ErrorBoxText(std::string_view message);

// The caption of the box for an exception that escaped the program.
inline constexpr const char* ApplicationErrorCaption = "Application Error";

// The text of the "Application Error" box for an exception that escaped
// the program in `module`: "Exception <class> in module <module>." and the
// error box's text for its message on the next line.
std::string ApplicationErrorText(const std::exception& error, std::string_view module);
