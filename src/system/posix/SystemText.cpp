// The system's words for its errors, on POSIX.
#include "system/SystemText.h"

#include "Charset.h"

#include <langinfo.h>

#include <cerrno>
#include <cstring>

namespace sys {

ErrorCode OutOfMemory() { return ENOMEM; }

std::string ErrorText(ErrorCode error)
{
    return ConvertCharset(std::strerror(static_cast<int>(error)), nl_langinfo(CODESET), "UTF-8");
}

} // namespace sys
