// Prints the files the greeting reads at its start, one a line, as the
// program itself names them: the web page is built to ask for them from
// its first moment, before its program has arrived (tools/build-web.sh).
#include "platform/Application.h"

#include <cstdio>

int main()
{
    for (const std::string& file : FilesReadAtStart())
        std::printf("%s\n", file.c_str());
    return 0;
}
