#include "ErrorTexts.h"

#include <cstddef>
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

namespace {

// A class's name as written in C++, read from the name the compilers' common
// ABI gives its type: "17EDescriptionError", "St13runtime_error" (std::),
// "N3bmp11EFOpenErrorE" (nested in namespaces or classes), "_GLOBAL__N_1"
// for an anonymous namespace. That is every form an error's class takes
// here; any other (a template's arguments, a local class) is shown as the
// compiler names it. The runtime's demangler reads every form, and for this
// one use brought more than 50 KiB into the web page's WebAssembly.
std::string ClassNameOf(const std::type_info& type)
{
    const std::string_view mangled = type.name();
    std::string_view rest = mangled;
    const bool nested = rest.starts_with('N');
    if (nested)
        rest.remove_prefix(1);
    std::string name;
    if (rest.starts_with("St")) {
        name = "std";
        rest.remove_prefix(2);
    }
    bool named = false;
    while (!rest.empty() && rest.front() >= '1' && rest.front() <= '9' && (nested || !named)) {
        std::size_t length = 0;
        while (!rest.empty() && rest.front() >= '0' && rest.front() <= '9' && length <= rest.size()) {
            length = 10 * length + static_cast<std::size_t>(rest.front() - '0');
            rest.remove_prefix(1);
        }
        if (length > rest.size())
            return std::string(mangled);
        const std::string_view part = rest.substr(0, length);
        rest.remove_prefix(length);
        if (!name.empty())
            name += "::";
        name += part.starts_with("_GLOBAL__N") ? "(anonymous namespace)" : part;
        named = true;
    }
    if (!named || rest != (nested ? "E" : ""))
        return std::string(mangled);
    return name;
}

} // namespace

std::string ApplicationErrorText(const std::exception& error, std::string_view module)
{
    return "Exception " + ClassNameOf(typeid(error)) + " in module " + std::string(module) + ".\n" +
           ErrorBoxText(error.what());
}
