/*
 * Builds the texts of the error boxes, taking an exception's class name from its run-time type.
 */
#include "ErrorTexts.h"

#include <cxxabi.h>

#include <cstdlib>
#include <typeinfo>

std::string ErrorBoxText(std::string_view message)
{
    std::string text(message);
    // Compared as unsigned, so a last byte of a non-ASCII character counts as above '.'. "Failed"
    // gets a full stop; "Failed!" does not, as '!' lies below it.
    if (!text.empty() && static_cast<unsigned char>(text.back()) > '.')
        text += '.';
    return text;
}

std::string ApplicationErrorText(const std::exception& error, std::string_view module)
{
    int status = 0;
    char* demangled = abi::__cxa_demangle(typeid(error).name(), nullptr, nullptr, &status);
    const std::string className = status == 0 && demangled ? demangled : typeid(error).name();
    std::free(demangled);
    return "Exception " + className + " in module " + std::string(module) + ".\n" + ErrorBoxText(error.what());
}
