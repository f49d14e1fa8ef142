// The application object, the same in every window layer: its life, the
// forms it owns, and running handlers at the event boundary. The loop and
// the error box are the layer's (Layer.h).
#include "Application.h"

#include "ApplicationTitle.h"
#include "ErrorTexts.h"
#include "Layer.h"

#include <cstdio>
#include <stdexcept>

// Set by RunProgram before the program function runs. It is cleared after the application object
// is destroyed, or stays set where the loop outlives the program.
TApplication* Application = nullptr;

namespace {

TApplication::EventObserver eventObserver = nullptr;

} // namespace

TApplication::TApplication(int& argc, char** argv) : argc(argc), argv(argv) {}

TApplication::~TApplication()
{
    // The forms go first, while the platform still runs, because Release dispatches OnDestroy and
    // destroys platform windows.
    FreeForms();
    if (started)
        layer::Platform.StopPlatform(exitCode);
}

void TApplication::Initialize()
{
    if (started)
        return;
    // Set before StartPlatform, so that a start that throws is still followed by StopPlatform in
    // the destructor.
    started = true;
    programPath = layer::Platform.StartPlatform(argc, argv);
    title = ApplicationTitleFromPath(programPath);
}

void TApplication::AddForm(std::unique_ptr<TForm> form)
{
    forms.push_back(std::move(form));
}

void TApplication::Run()
{
    // A Terminate during form creation, from an OnCreate handler for instance, ends here before
    // the main form is shown.
    if (forms.empty() || terminated)
        return;
    layer::Platform.ShowMainForm(*forms.front());
    layer::Platform.RunLoop();
}

void TApplication::Terminate()
{
    terminated = true;
    layer::Platform.QuitLoop();
}

std::string TApplication::ModuleName() const
{
    // Empty until Initialize has run; an error before that takes the name from argv[0].
    if (!programPath.empty())
        return std::string(FileNameOf(programPath));
    return std::string(FileNameOf(argc > 0 && argv && argv[0] ? argv[0] : ""));
}

// Handler and observer share one try block: when the handler throws, the second observer call is
// skipped and the error box is shown.
void TApplication::Dispatch(const TNotifyEvent& handler, TObject* sender, const char* eventName)
{
    if (!handler)
        return;
    try {
        if (eventObserver)
            eventObserver(eventName, sender, false);
        handler(sender);
        if (eventObserver)
            eventObserver(eventName, sender, true);
    } catch (...) {
        ShowCurrentException();
    }
}

void TApplication::ShowException(const std::exception& error)
{
    layer::Platform.ShowErrorBox(title, ErrorBoxText(layer::Platform.MessageOf(error)));
}

void TApplication::ShowCurrentException()
{
    try {
        // Rethrows the exception being handled to recover its type; with none in flight this would
        // end the process through std::terminate.
        throw;
    } catch (const std::exception& error) {
        ShowException(error);
    } catch (...) {
        ShowException(std::runtime_error("Unknown exception"));
    }
}

void TApplication::FreeForms()
{
    // Raised before the first Release, since a form's CanDraw reads it and refuses paints and
    // resizes from here on.
    shuttingDown = true;
    while (!forms.empty()) {
        // The form is still in the list while its OnDestroy handler runs, so MainForm and the
        // forms created earlier remain usable there.
        forms.back()->Release();
        forms.pop_back();
    }
}

void TApplication::SetEventObserverForTesting(EventObserver observer) { eventObserver = observer; }

int RunProgram(int argc, char* argv[], void (*program)())
{
    auto application = std::make_unique<TApplication>(argc, argv);
    Application = application.get();
    int exitCode = 0;
    try {
        program();
    } catch (const std::exception& error) {
        layer::Platform.ShowErrorBox(ApplicationErrorCaption, ApplicationErrorText(error, application->ModuleName()));
        exitCode = 1;
    }
    // A page's loop is the browser's and goes on after the program has
    // returned: its application lives as long as the page.
    if (layer::Platform.LoopOutlivesProgram()) {
        application.release();
        return exitCode;
    }
    // The destructor passes this to StopPlatform, so it is stored before the reset.
    application->exitCode = exitCode;
    // Freeing the forms dispatches through the global pointer, which must therefore stay set until
    // the reset is done.
    application.reset();
    Application = nullptr;
    return exitCode;
}

int RunApplication(int argc, char* argv[], void (*program)())
{
    // Checked before an application object exists; the problem goes to stderr instead of an error
    // box.
    if (const std::string problem = layer::Platform.StartProblem(); !problem.empty()) {
        const std::string name(FileNameOf(argc > 0 && argv[0] ? argv[0] : "greeting"));
        std::fputs((name + ": " + problem + "\n").c_str(), stderr);
        return 1;
    }
    return layer::Platform.RunWhenReady(argc, argv, program);
}

// ---- what the layers report and ask ----------------------------------------

namespace layer {

void ReportException() { Application->ShowCurrentException(); }

void ReportLoopEndedWithoutReturning() { Application->FreeForms(); }

TForm* MainForm() { return Application ? Application->MainForm() : nullptr; }

bool LoopEnding() { return Application && Application->Terminated(); }

bool ShuttingDown() { return Application && Application->ShuttingDown(); }

std::string ApplicationTitle() { return Application ? Application->Title() : std::string(); }

} // namespace layer
