#pragma once
// The window layer's contract, both ways: everything a layer (qt/, web/,
// win32/, headless/) supplies, as the table TPlatform that each fills in
// its Contract.cpp, with the defaults for what most layers write alike;
// and, at the end, everything a layer may call back into the shared code,
// which are the only calls into it a layer makes. What all layers do
// alike (the application object's life, the event boundary, the order of
// the form's events, the close policy, the timer's settings, RunProgram)
// is written once beside this header. For the layers and their shared code
// only.
#ifndef GREETING_WINDOW_LAYER
#error "Layer.h is private to the window layers"
#endif
#include "FloatingPoint.h"
#include "Form.h"
#include "GLSurface.h"
#include "Timer.h"

#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

// The outer frame's place and size, title bar and borders included.
struct TBounds {
    int Left = 0, Top = 0, Width = 320, Height = 240;
};

// A form's platform window, as each layer makes it.
class TFormWindow {
public:
    virtual ~TFormWindow() = default;

    // The description's values, applied before the window is made. A value
    // the platform cannot take throws EDescriptionError.
    virtual void SetCaption(const std::string& caption) = 0;
    virtual void SetColour(const std::string& colour) = 0;
    virtual void SetIcon(const std::string& resourceName) = 0;
    // Makes the platform window, still hidden.
    virtual void Create(const TBounds& bounds) = 0;

    // The client area in device pixels.
    virtual int ClientWidth() const = 0;
    virtual int ClientHeight() const = 0;
    // Asks for a paint without erasing; paints asked for before one runs
    // merge into it.
    virtual void Invalidate() = 0;
    // Shown, not minimised, and able to show what is drawn.
    virtual bool CanDraw() const = 0;
    // Runs before every handler that draws (resize and paint).
    virtual void BeforeDrawing() {}

    virtual void Show() = 0;
    virtual void Hide() = 0;
    virtual void Destroy() = 0;
};

namespace layer {

// The parts of the contract most layers write alike, written once
// (LayerDefaults.cpp), and the built-in resources of the layers whose
// systems keep none (BuiltInResources.cpp, compiled into those only).
namespace defaults {
std::string NothingToCheck();
int RunAtOnce(int argc, char* argv[], void (*program)());
void ShowAsAnyForm(TForm& mainForm);
bool LoopEndsFirst();
void NothingToStop(int exitCode);
std::string OwnMessage(const std::exception& error);
std::optional<std::string> BuiltInResource(const std::string& name);
} // namespace defaults

// Everything a layer supplies, as a table of its functions: each layer
// fills it in its Contract.cpp, naming only what differs from the
// defaults given here; the members with no default every layer names.
struct TPlatform {
    // ---- The loop and the error box ------------------------------------

    // Before the application object: whether the program can run here at
    // all (a desktop that can be reached). Empty when it can; otherwise the
    // one line the program says, after its name, before it ends with exit
    // code 1. By default nothing is checked.
    std::string (*StartProblem)() = defaults::NothingToCheck;
    // Runs RunProgram(argc, argv, program) once the platform is ready for
    // it, and returns its exit code: on a desktop at once (the default); in
    // a page when the files read at start have come (and 0 at once).
    int (*RunWhenReady)(int argc, char* argv[], void (*program)()) = defaults::RunAtOnce;
    // Whether the loop goes on after the program has returned (the
    // browser's), so that the application object must live on with it. By
    // default the loop is the layer's own and returns first.
    bool (*LoopOutlivesProgram)() = defaults::LoopEndsFirst;
    // Sets the platform up for the application object; returns the path of
    // the program as the system names it (the title and the module's name
    // come from it).
    std::string (*StartPlatform)(int& argc, char** argv) = nullptr;
    // Shows the main form as the process was asked to; by default as any
    // form is shown (its window's Show).
    void (*ShowMainForm)(TForm& mainForm) = defaults::ShowAsAnyForm;
    // Then dispatches events until QuitLoop. (A page returns at once: the
    // browser runs the loop.)
    void (*RunLoop)() = nullptr;
    void (*QuitLoop)() = nullptr;
    // After the forms are freed, at the end of the application object, with
    // the code the program ends with (a layer whose teardown can hang may
    // end the process with it). By default there is nothing to take down.
    void (*StopPlatform)(int exitCode) = defaults::NothingToStop;
    // The standard error box: error icon, one OK button, the program's
    // other windows disabled while it is open; ticks and paints go on being
    // delivered. Returns when it is dismissed (a page shows it over the
    // canvas and returns at once). Before the platform is set up the text
    // goes to the standard error stream.
    void (*ShowErrorBox)(const std::string& caption, const std::string& text) = nullptr;
    // The message the error box shows for an exception: by default its own;
    // a layer may know the failure better (a page's picture that never
    // came).
    std::string (*MessageOf)(const std::exception& error) = defaults::OwnMessage;

    // ---- The form's window -------------------------------------------

    // TFormWindow (above) is what a layer makes for each form.
    std::unique_ptr<TFormWindow> (*CreateFormWindow)(TForm& form) = nullptr;

    // ---- Platform timers ---------------------------------------------

    // Starts a platform timer that reports the timer due (ReportTimerDue)
    // every `interval` ms through the loop, merging ticks that fall due
    // together; returns its handle, 0 when the system has none to give.
    std::uintptr_t (*StartPlatformTimer)(TTimer& timer, unsigned interval) = nullptr;
    void (*StopPlatformTimer)(std::uintptr_t handle) = nullptr;

    // ---- Lower-casing ------------------------------------------------

    // UTF-8 text in lower case, as the platform maps letters.
    std::string (*LowerCase)(std::string_view utf8) = nullptr;

    // ---- The program's resources -------------------------------------

    // The text of one of the program's resources (a window description),
    // nullopt when it has none.
    std::optional<std::string> (*ReadResource)(const std::string& name) = nullptr;

    // ---- Not in the table --------------------------------------------

    // The GL surface's functions are the program's own calls, GLSurface.h's
    // (at global scope, as the program knows them): GetWindowSurface,
    // ReleaseWindowSurface, SetSurfaceFormat, CreateRenderContext,
    // MakeCurrent, DeleteRenderContext and SwapBuffers; each layer defines
    // them in its GLSurface.cpp. So is MaskFloatingPointExceptions of
    // FloatingPoint.h, which the program calls first (on glibc the layers
    // share FloatingPointGlibc.cpp).
};

// Whether a table names every function that has no default; each layer's
// Contract.cpp asserts it of its own.
consteval bool Complete(const TPlatform& platform)
{
    return platform.StartPlatform && platform.RunLoop && platform.QuitLoop && platform.ShowErrorBox &&
           platform.CreateFormWindow && platform.StartPlatformTimer && platform.StopPlatformTimer &&
           platform.LowerCase && platform.ReadResource;
}

// The layer's table, defined in its Contract.cpp.
extern const TPlatform Platform;

// Declares a layer's own function for a member of the table, with the
// member's signature (in the layer's namespace, in its Contract.h):
// GREETING_LAYER_FUNCTION(RunLoop);
#define GREETING_LAYER_FUNCTION(member) std::remove_pointer_t<decltype(::layer::TPlatform::member)> member

// ==== What a layer reports to the shared code, and may ask of it ============
// (Defined in the shared code; a layer calls into it through these alone.)

// The platform resized the form's client area: OnResize, once the form
// can be drawn.
void ReportResized(TForm& form);
// A paint is due (the platform's own, or one Invalidate asked for): the
// first paint, and one after a resize that came while nothing could be
// drawn, report the client size first (OnResize), then OnPaint.
void ReportPaintDue(TForm& form);
// The user, the desktop or the system asked for the form to close (its
// close button, the task bar, its window destroyed by another client): the
// main form's close ends the loop, and its window outlives its destroy
// handler; another form is hidden.
void ReportCloseAsked(TForm& form);
// A platform timer fell due: the timer's OnTimer, merged ticks as one.
void ReportTimerDue(TTimer& timer);
// Inside a catch block around a platform callback: the exception being
// handled, whatever it is, shown in the error box; the loop goes on.
void ReportException();
// The loop has been asked to end where it never returns (a page): the
// forms are freed now, their destroy handlers run.
void ReportLoopEndedWithoutReturning();

// The form's window, as CreateFormWindow made it; and as the layer's own
// class, the one its CreateFormWindow makes.
TFormWindow& WindowOf(TForm& form);
template <class LayerWindow> LayerWindow& WindowOf(TForm& form) { return static_cast<LayerWindow&>(WindowOf(form)); }
// The main form (the first created); null before there is one or an
// application object.
TForm* MainForm();
// Whether the loop has been asked to end (RunLoop returns then), and
// whether the forms are being freed (nothing is delivered any more).
bool LoopEnding();
bool ShuttingDown();
// The program's name, as the error box's caption and the task bar show it
// (empty before the application object).
std::string ApplicationTitle();

} // namespace layer
