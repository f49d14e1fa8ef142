// Letters in lower case, as the browser maps them.
#include "Contract.h"
#include "PageString.h"

// The page's side (Page.js): the text in lower case, malloc'd.
extern "C" char* GreetingLowerCase(const char* text);

std::string web::LowerCase(std::string_view utf8)
{
    return TakeString(GreetingLowerCase(std::string(utf8).c_str()));
}
