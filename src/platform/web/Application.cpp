// The loop and the error box in a web page: no loop of its own (the
// browser runs it), the page's file name as the program's, the pictures
// fetched before the program starts, and errors in a modal HTML dialog
// over the canvas.
#include "platform/Application.h"
#include "Contract.h"
#include "PageString.h"
#include "platform/ByName.h"
#include "system/File.h"
#include "system/SystemText.h"

#include <emscripten.h>

#include <cerrno>
#include <cstdint>

extern "C" void GreetingPrepareGL(); // GL11.js

namespace {

void (*startProgram)() = nullptr;
int programArgc = 0;
char** programArgv = nullptr;

struct FetchFailure {
    std::string url, reason;
};
TByName<FetchFailure> fetchFailures; // by full path among the page's files

// How long a file may take to arrive, from its request to its last byte,
// before it counts as one that cannot be opened: a server that never
// answers, or a transfer that stops half-way, must not hold the page up.
constexpr int FileTimeLimitMs = 10000;

// The page's side of these (Page.js): its file name (malloc'd), the
// dialog, and the fetches, which call `then` (a function of the program's
// table) when they have all ended.
extern "C" char* GreetingPageFileName();
extern "C" void GreetingShowDialog(const char* caption, const char* text);
extern "C" void GreetingFetchAll(const char* const* files, int count, int timeLimitMs, int then);

// A fetched file that could not be had is not among the page's files, so
// the reader says it cannot open it: "<full path>". <the system's words>.
// The page names it by its address instead, with the server's reason in
// place of the system's words; other messages are as they are.
std::string MessageOfFetchFailures(std::string message)
{
    const std::string missing = sys::ErrorText(ENOENT);
    for (const auto& [path, failure] : fetchFailures) {
        const std::string asRead = "\"" + path + "\". " + missing;
        if (const auto at = message.find(asRead); at != std::string::npos)
            message.replace(at, asRead.size(), "\"" + failure.url + "\". " + failure.reason);
    }
    return message;
}

// Runs `then` when the fetches have all ended, failed ones included.
void FetchFiles(const std::vector<std::string>& files, void (*then)())
{
    std::vector<const char*> names;
    for (const std::string& file : files)
        names.push_back(file.c_str());
    GreetingFetchAll(names.data(), static_cast<int>(names.size()), FileTimeLimitMs,
             static_cast<int>(reinterpret_cast<std::uintptr_t>(then)));
}

} // namespace

extern "C" EMSCRIPTEN_KEEPALIVE void GreetingFetchFailed(const char* name, const char* url, const char* reason)
{
    fetchFailures.Set(sys::FullPath(name), {url, reason});
}

namespace web {

// The program runs when the fetches have all ended; the WebGL context and
// the shader are made while the pictures come.
int RunWhenReady(int argc, char* argv[], void (*program)())
{
    startProgram = program;
    programArgc = argc;
    programArgv = argv;
    FetchFiles(FilesReadAtStart(), [] { RunProgram(programArgc, programArgv, startProgram); });
    GreetingPrepareGL();
    return 0;
}

bool LoopOutlivesProgram() { return true; }

// "greeting.html": the title is "greeting".
std::string StartPlatform(int&, char**) { return TakeString(GreetingPageFileName()); }

// The browser runs the loop: there is nothing to do once the form is shown.
void RunLoop() {}

void QuitLoop() { layer::ReportLoopEndedWithoutReturning(); }

// A modal dialog over the page, with the caption, the text and an OK
// button. Dialogs asked for while one is open follow it in turn.
void ShowErrorBox(const std::string& caption, const std::string& text) { GreetingShowDialog(caption.c_str(), text.c_str()); }

std::string MessageOf(const std::exception& error) { return MessageOfFetchFailures(error.what()); }

} // namespace web
