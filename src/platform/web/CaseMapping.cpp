// Letters in lower case, as the browser maps them.
#include "Contract.h"

#include <cstdlib>

// The page's side (Page.js): the text in lower case, malloc'd.
extern "C" char* GreetingLowerCase(const char* text);

std::string web::LowerCase(std::string_view utf8)
{
    char* lower = GreetingLowerCase(std::string(utf8).c_str());
    std::string text = lower;
    std::free(lower);
    return text;
}
