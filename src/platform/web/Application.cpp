// The application object in a web page: no loop of its own (the browser
// runs it), the page's file name as the title, and errors in a modal HTML
// dialog over the canvas.
#include "bmp/BmpReader.h"
#include "platform/Application.h"
#include "platform/ApplicationTitle.h"
#include "platform/ErrorTexts.h"

#include <emscripten.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>

TApplication* Application = nullptr;

namespace {

void (*startProgram)() = nullptr;

struct FetchFailure {
    std::string url, reason;
};
std::map<std::string, FetchFailure> fetchFailures; // by full path in the file system

// The page's file name: a folder's address serves its index.html.
EM_JS(char*, PageFileName, (), {
    return allocateUTF8(decodeURIComponent(location.pathname.split("/").pop() || "index.html"));
});

EM_JS(char*, LowerCaseOf, (const char* text), { return allocateUTF8(UTF8ToString(text).toLowerCase()); });

EM_JS(void, ShowDialog, (const char* caption, const char* text), {
    const queue = Module.dialogQueue || (Module.dialogQueue = []);
    queue.push([UTF8ToString(caption), UTF8ToString(text)]);
    if (queue.length > 1)
        return;
    const dialog = document.getElementById('message');
    const showNext = () => {
        const [title, message] = queue[0];
        dialog.querySelector('.caption').textContent = title;
        dialog.querySelector('.text').textContent = message;
        dialog.showModal();
        dialog.querySelector('button').focus();
    };
    dialog.onclose = () => {
        queue.shift();
        if (queue.length > 0)
            showNext();
    };
    showNext();
});

// Fetches every file (relative to the page) into the file system at the
// same path from its root, then calls `then`. A failure is recorded with
// the file's full address and the server's reason.
EM_JS(void, FetchAll, (const char* const* files, int count, int then), {
    const names = [];
    for (let i = 0; i < count; ++i)
        names.push(UTF8ToString(HEAPU32[(files >> 2) + i]));
    const record = (name, url, reason) => {
        const [n, u, r] = [name, url, reason].map(s => allocateUTF8(s));
        _GreetingFetchFailed(n, u, r);
        [n, u, r].forEach(_free);
    };
    Promise.all(names.map(async name => {
        const url = new URL(name, location.href).href;
        try {
            const response = await fetch(url, {cache: 'no-cache'});
            if (!response.ok)
                return record(name, url, response.statusText || ('HTTP ' + response.status));
            const bytes = new Uint8Array(await response.arrayBuffer());
            const folder = ('/' + name).split('/').slice(0, -1).join('/');
            if (folder)
                FS.mkdirTree(folder);
            FS.writeFile('/' + name, bytes);
        } catch (error) {
            record(name, url, error.message);
        }
    })).then(() => wasmTable.get(then)());
});

std::string TakeString(char* allocated)
{
    std::string text = allocated;
    std::free(allocated);
    return text;
}

// "greeting.html" gives "greeting".
std::string TitleOfThePage() { return ApplicationTitleFromPath(TakeString(PageFileName())); }

std::string FullPath(const std::string& name) { return "/" + name; }

// A fetched file that could not be had is named by its address, with the
// server's reason in place of the system's words; other messages are as
// they are.
std::string MessageOf(const std::exception& error)
{
    if (const auto* cannotOpen = dynamic_cast<const bmp::EFOpenError*>(&error))
        if (const auto failure = fetchFailures.find(cannotOpen->Path); failure != fetchFailures.end())
            return bmp::EFOpenError(failure->second.url, failure->second.reason).what();
    return error.what();
}

// A modal dialog over the page, with the caption, the text and an OK
// button. Dialogs asked for while one is open follow it in turn.
void ShowMessageDialog(const std::string& caption, const std::string& text) { ShowDialog(caption.c_str(), text.c_str()); }

// Runs `then` when the fetches have all ended, failed ones included.
void FetchFiles(const std::vector<std::string>& files, void (*then)())
{
    std::vector<const char*> names;
    for (const std::string& file : files)
        names.push_back(file.c_str());
    FetchAll(names.data(), static_cast<int>(names.size()), static_cast<int>(reinterpret_cast<std::uintptr_t>(then)));
}

} // namespace

extern "C" EMSCRIPTEN_KEEPALIVE void GreetingFetchFailed(const char* name, const char* url, const char* reason)
{
    fetchFailures[FullPath(name)] = {url, reason};
}

struct TApplication::Impl {};

TApplication::TApplication(int&, char**) {}

TApplication::~TApplication()
{
    FreeForms();
}

void TApplication::Initialize()
{
    title = TitleOfThePage();
}

// The browser runs the loop: showing the form is all there is to do.
void TApplication::Run()
{
    if (!forms.empty() && !ShuttingDown())
        forms.front()->Show();
}

void TApplication::Terminate() { FreeForms(); }

void TApplication::ShowException(const std::exception& error)
{
    ShowMessageDialog(title, ErrorBoxText(MessageOf(error)));
}

namespace {

// The application lives as long as the page: the browser calls back into
// it after main has returned.
void RunProgramWhenFetched()
{
    static int noArguments = 0;
    static TApplication application(noArguments, nullptr);
    Application = &application;
    try {
        startProgram();
    } catch (const std::exception& error) {
        ShowMessageDialog(ApplicationErrorCaption, ApplicationErrorText(error, TitleOfThePage()));
    }
}

} // namespace

int RunApplication(int, char*[], void (*program)())
{
    startProgram = program;
    FetchFiles(FilesReadAtStart(), RunProgramWhenFetched);
    return 0;
}

std::string LowerCase(std::string_view utf8) { return TakeString(LowerCaseOf(std::string(utf8).c_str())); }
