#pragma once
// The error box's text rule, free of Qt, so that greeting-check shows the
// same text without loading it.
#include <exception>
#include <string>
#include <string_view>

// The text the error box shows for an exception message: a full stop is
// added when the message is not empty and its last byte lies above '.'.
std::string ErrorBoxText(std::string_view message);

// The exception's class name as the program spells it ("bmp::EFOpenError"),
// for the "Application Error" box.
std::string ExceptionClassName(const std::exception& error);
