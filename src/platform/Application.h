#pragma once
#include "Object.h"

#include <exception>
#include <memory>
#include <string>
#include <vector>

class TForm;

// The application object: the event loop, the forms it owns, the title, and
// the error box that every exception leaving an event handler ends up in.
class TApplication : public TObject {
public:
    TApplication(int& argc, char** argv);
    ~TApplication() override;

    void Initialize();
    template <class TFormClass>
    void CreateForm(TFormClass*& reference);
    void Run();
    void Terminate();

    bool ShuttingDown() const { return shuttingDown; }
    bool Terminated() const { return terminated; }
    // The program's name, as the error box's caption and the task bar show
    // it.
    const std::string& Title() const { return title; }
    // The program's file name, as the "Application Error" box names it.
    std::string ModuleName() const;
    // The first form created, which ends the program when it is closed.
    TForm* MainForm() const { return forms.empty() ? nullptr : forms.front().get(); }

    // Runs an event handler at the event boundary: an exception leaving it is
    // shown in the error box and the program carries on.
    void Dispatch(const TNotifyEvent& handler, TObject* sender, const char* eventName);
    void ShowException(const std::exception& error);
    // Inside a catch block: shows the exception being handled, whatever it is.
    void ShowCurrentException();

    // Frees the forms in reverse order of creation; no tick or paint is
    // delivered once this has begun.
    void FreeForms();

    // Test seam: called before and after every handler the layer runs.
    using EventObserver = void (*)(const char* eventName, TObject* sender, bool after);
    static void SetEventObserverForTesting(EventObserver observer);

private:
    void AddForm(std::unique_ptr<TForm> form);

    int argc; // the platform may keep a reference to it
    char** argv;
    std::string programPath; // as the system names it
    std::string title;
    bool started = false;
    bool terminated = false;
    bool shuttingDown = false;
    int exitCode = 0; // what the program ends with, for the platform's end
    std::vector<std::unique_ptr<TForm>> forms;
    friend int RunProgram(int argc, char* argv[], void (*program)());
};

extern TApplication* Application;

// The files the program reads when it starts, relative to its folder; the
// program names them. A layer that must bring files in before the program
// starts (a web page fetches them) asks for them here.
std::vector<std::string> FilesReadAtStart();

// The program entry around the application object: checks that the
// program can run here (a desktop can be reached), then runs `program` on
// an application object of its own (RunProgram).
int RunApplication(int argc, char* argv[], void (*program)());

// `program` on an application object of its own, whose forms are freed at
// the end (in a page, whose loop outlives it, when the page ends); an
// exception that escapes everything is shown in the "Application Error"
// box and gives exit code 1.
int RunProgram(int argc, char* argv[], void (*program)());

#include "Form.h"

template <class TFormClass>
void TApplication::CreateForm(TFormClass*& reference)
{
    auto form = std::make_unique<TFormClass>(this);
    reference = form.get();
    TForm& created = *form;
    AddForm(std::move(form));
    created.DoCreate();
}
