// The application object in a web page: no loop of its own (the browser
// runs it), the page's file name as the title, and errors in a modal HTML
// dialog over the canvas.
#include "Page.h"

#include "platform/Application.h"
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

// The page's file name, cut at its first '.', every character after the
// first in lower case: "greeting.html" gives "greeting".
EM_JS(char*, PageTitle, (), {
    const file = decodeURIComponent(location.pathname.split("/").pop() || "index.html");
    const [first, ...rest] = [...file.split('.')[0]];
    return allocateUTF8((first || "") + rest.join("").toLowerCase());
});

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

std::string TitleOfThePage()
{
    char* title = PageTitle();
    std::string text = title;
    std::free(title);
    return text;
}

std::string FullPath(const std::string& name) { return "/" + name; }

// The reader's message for a fetched file that could not be had, told with
// the file's address and the server's reason; other messages as they are.
std::string WithFetchFailures(const std::string& message)
{
    for (const auto& [path, failure] : fetchFailures) {
        const std::string said = "Cannot open file \"" + path + "\". ";
        if (message.starts_with(said))
            return "Cannot open file \"" + failure.url + "\". " + failure.reason;
    }
    return message;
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
    ShowMessageDialog(title, ErrorBoxText(WithFetchFailures(error.what())));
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
        ShowMessageDialog("Application Error", ApplicationErrorText(error, TitleOfThePage()));
    }
}

} // namespace

int RunApplication(int, char*[], void (*program)())
{
    startProgram = program;
    FetchFiles(page::FilesToFetch(), RunProgramWhenFetched);
    return 0;
}
