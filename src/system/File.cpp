// What a file's handle does on every system: it is moved, not copied, and
// closed once, by its last owner.
#include "system/File.h"

#include <utility>

namespace sys {

File::File(File&& other) noexcept
    : handle(std::exchange(other.handle, NoHandle)), size(std::exchange(other.size, 0))
{
}

File& File::operator=(File&& other) noexcept
{
    if (this != &other) {
        if (IsOpen())
            Close(handle);
        handle = std::exchange(other.handle, NoHandle);
        size = std::exchange(other.size, 0);
    }
    return *this;
}

File::~File()
{
    if (IsOpen())
        Close(handle);
}

} // namespace sys
