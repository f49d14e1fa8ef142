#pragma once
#include <string>
#include <string_view>

// A path's last part, without its folders (either slash on Windows).
std::string_view FileNameOf(std::string_view path);

// The application title derived from the executable's path: the file name
// without its folder, cut at its first '.', every character after the first
// in lower case. Works on UTF-8.
std::string ApplicationTitleFromPath(std::string_view executablePath);
