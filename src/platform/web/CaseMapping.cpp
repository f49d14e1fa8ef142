// Letters in lower case, as the browser maps them.
#include "Contract.h"

#include <emscripten.h>

#include <cstdlib>

namespace {
EM_JS(char*, LowerCaseOf, (const char* text), { return allocateUTF8(UTF8ToString(text).toLowerCase()); });
}

std::string web::LowerCase(std::string_view utf8)
{
    char* lower = LowerCaseOf(std::string(utf8).c_str());
    std::string text = lower;
    std::free(lower);
    return text;
}
