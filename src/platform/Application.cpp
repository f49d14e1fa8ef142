// What the application object does the same in every window layer: the
// forms it owns, and running handlers at the event boundary.
#include "Application.h"

#include "Layer.h"

#include <stdexcept>

namespace {
TApplication::EventObserver eventObserver = nullptr;
}

void TApplication::AddForm(std::unique_ptr<TForm> form)
{
    forms.push_back(std::move(form));
}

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

void TApplication::ShowCurrentException()
{
    try {
        throw;
    } catch (const std::exception& error) {
        ShowException(error);
    } catch (...) {
        ShowException(std::runtime_error("Unknown exception"));
    }
}

void TApplication::FreeForms()
{
    shuttingDown = true;
    while (!forms.empty()) {
        forms.back()->Release();
        forms.pop_back();
    }
}

void TApplication::SetEventObserverForTesting(EventObserver observer) { eventObserver = observer; }

int RunProgram(int argc, char* argv[], void (*program)(), void (*showApplicationError)(const std::exception& error))
{
    TApplication application(argc, argv);
    Application = &application;
    int exitCode = 0;
    try {
        program();
    } catch (const std::exception& error) {
        showApplicationError(error);
        exitCode = 1;
    }
    application.FreeForms();
    Application = nullptr;
    return exitCode;
}
