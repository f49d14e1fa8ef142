#pragma once
// Text rules of the application object, kept free of Qt so that they can be
// checked on their own.
#include <string>
#include <string_view>

// The text the error box shows for an exception message: a full stop is
// added when the message is not empty and its last byte lies above '.'.
std::string ErrorBoxText(std::string_view message);

// The application title derived from the executable's path: the file name
// without its folder, cut at its first '.', every character after the first
// in lower case. Works on UTF-8.
std::string ApplicationTitleFromPath(std::string_view executablePath);
