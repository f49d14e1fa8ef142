#pragma once
// The window layer's contract: everything a layer (qt/, web/, win32/,
// headless/) defines, each once, grouped by what it is for. What all
// layers do alike (the application object's life, the event boundary, the
// order of the form's events, the timer's settings, RunProgram) is written
// once beside this header, and calls these. For the layers and their
// shared code only.
#ifndef GREETING_WINDOW_LAYER
#error "Layer.h is private to the window layers"
#endif
#include "FormState.h"

#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class TTimer;

namespace layer {

// ---- The loop and the error box ---------------------------------------------

// Before the application object: whether the program can run here at all
// (a desktop that can be reached). Empty when it can; otherwise the one
// line the program says, after its name, before it ends with exit code 1.
std::string StartProblem();
// Runs RunProgram(argc, argv, program) once the platform is ready for it,
// and returns its exit code: on a desktop at once; in a page when the
// files read at start have come (and 0 at once).
int RunWhenReady(int argc, char* argv[], void (*program)());
// Whether the loop goes on after the program has returned (the browser's),
// so that the application object must live on with it.
bool LoopOutlivesProgram();
// Sets the platform up for the application object; returns the path of
// the program as the system names it (the title and the module's name
// come from it).
std::string StartPlatform(int& argc, char** argv);
// Shows the main form as the process was asked to, then dispatches events
// until QuitLoop. (A page returns at once: the browser runs the loop.)
void RunLoop(TForm& mainForm);
void QuitLoop();
// After the forms are freed, at the end of the application object, with
// the code the program ends with (a layer whose teardown can hang may end
// the process with it).
void StopPlatform(int exitCode);
// The standard error box: error icon, one OK button, the program's other
// windows disabled while it is open; ticks and paints go on being
// delivered. Returns when it is dismissed (a page shows it over the canvas
// and returns at once). Before the platform is set up the text goes to
// the standard error stream.
void ShowErrorBox(const std::string& caption, const std::string& text);
// The message the error box shows for an exception: its own, but where the
// layer knows the failure better (a page's picture that never came).
std::string MessageOf(const std::exception& error);

// ---- The form's window ------------------------------------------------------

// TFormWindow (FormState.h) is what a layer makes for each form.
std::unique_ptr<TFormWindow> CreateFormWindow(TForm& form);

// ---- Platform timers --------------------------------------------------------

// Starts a platform timer that calls timer.Tick() every `interval` ms
// through the loop, merging ticks that fall due together; returns its
// handle, 0 when the system has none to give.
std::uintptr_t StartPlatformTimer(TTimer& timer, unsigned interval);
void StopPlatformTimer(std::uintptr_t handle);

// ---- The GL surface ---------------------------------------------------------

// The functions of GLSurface.h, which the program calls: GetWindowSurface,
// ReleaseWindowSurface, SetSurfaceFormat, CreateRenderContext,
// MakeCurrent, DeleteRenderContext and SwapBuffers.

// ---- Lower-casing -----------------------------------------------------------

// UTF-8 text in lower case, as the platform maps letters.
std::string LowerCase(std::string_view utf8);

// ---- The floating-point setting ---------------------------------------------

// MaskFloatingPointExceptions of FloatingPoint.h, which the program calls
// first (on glibc the layers share FloatingPointGlibc.cpp).

// ---- The program's resources ------------------------------------------------

// The text of one of the program's resources (a window description),
// nullopt when it has none.
std::optional<std::string> ReadResource(const std::string& name);

} // namespace layer
