#pragma once
// The system's error codes and its words for them. Text inside the program
// is UTF-8; the system's words come in the user's language.
#include <cstdint>
#include <string>
#include <string_view>

namespace sys {

// errno on POSIX, GetLastError() on Windows.
using ErrorCode = std::uint32_t;

// What the system calls running out of memory.
ErrorCode OutOfMemory();

// The system's description of the error, in UTF-8.
std::string ErrorText(ErrorCode error);

} // namespace sys
