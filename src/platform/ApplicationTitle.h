#pragma once
#include <string>
#include <string_view>

// The application title derived from the executable's path: the file name
// without its folder, cut at its first '.', every character after the first
// in lower case. Works on UTF-8.
std::string ApplicationTitleFromPath(std::string_view executablePath);
