#pragma once
// The Windows layer's own: the hidden application window that owns the
// forms, carries the task-bar button with the application title and
// receives the timers' ticks; and the screen's scale.
#ifndef GREETING_WIN32_LAYER
#error "ApplicationWindow.h is private to the Windows window layer"
#endif
#include <windows.h>

#include <string>

class TForm;

namespace win32 {

HINSTANCE Instance();
HWND ApplicationWindow();
// Made once the title is known, before any form; destroyed at the end.
void CreateApplicationWindow(const std::string& title);
void DestroyApplicationWindow();

// Minimising the main form minimises the application as a whole: the form
// is hidden, the application window shows as minimised, and restoring that
// shows the form again as it was.
void MinimiseApplication(TForm& form);

// A length in pixels at 96 dots per inch, at the screen's scale.
int Scaled(int pixels);

// The resource of that name (the window description, the icon).
std::wstring ResourceName(const std::string& name);

} // namespace win32
