#pragma once
// A text the page made for the program (with allocateUTF8: malloc'd),
// taken over.
#ifndef GREETING_WEB_LAYER
#error "PageString.h is private to the web layer"
#endif
#include <cstdlib>
#include <string>

namespace web {

inline std::string TakeString(char* allocated)
{
    std::string text = allocated;
    std::free(allocated);
    return text;
}

} // namespace web
