#pragma once
// A tool's progress line on a terminal, each one replacing the last and
// the last wiped at the end; nothing at all when standard error is not a
// terminal (a pipe, a log), where only results belong.
#include "system/Console.h"

#include <unistd.h>

#include <cstdio>
#include <string>

class TProgressLine {
public:
    TProgressLine() : shown(isatty(STDERR_FILENO)) {}
    TProgressLine(const TProgressLine&) = delete;
    TProgressLine& operator=(const TProgressLine&) = delete;
    void Show(const std::string& utf8)
    {
        if (shown)
            std::fprintf(stderr, "\r\033[K%s", sys::ToConsoleCharset(utf8).c_str());
        showing = shown && !utf8.empty();
    }
    void Clear()
    {
        if (showing)
            Show("");
    }
    ~TProgressLine() { Clear(); }

private:
    bool shown;
    bool showing = false;
};
