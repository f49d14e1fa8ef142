// The program's resources, as Windows keeps them in the program
// (greeting.rc: raw data, type 10).
#include "ApplicationWindow.h"
#include "Contract.h"

#include <windows.h>

std::optional<std::string> win32::ReadResource(const std::string& name)
{
    const HRSRC found = FindResourceW(win32::Instance(), win32::ResourceName(name).c_str(), MAKEINTRESOURCEW(10));
    const HGLOBAL loaded = found ? LoadResource(win32::Instance(), found) : nullptr;
    const void* bytes = loaded ? LockResource(loaded) : nullptr;
    if (!bytes)
        return std::nullopt;
    return std::string(static_cast<const char*>(bytes), SizeofResource(win32::Instance(), found));
}
