#pragma once
// The Windows layer's parts of the window layer's contract (Layer.h), each
// defined in the file that says what it is for; its table is Contract.cpp.
#ifndef GREETING_WIN32_LAYER
#error "Contract.h is private to the Windows layer"
#endif
#include "platform/Layer.h"

namespace win32 {

// Application.cpp: the message loop and the message box.
int RunWhenReady(int argc, char* argv[], void (*program)());
std::string StartPlatform(int& argc, char** argv);
void ShowMainForm(TForm& mainForm);
void RunLoop();
void QuitLoop();
void ShowErrorBox(const std::string& caption, const std::string& text);
// Form.cpp
std::unique_ptr<TFormWindow> CreateFormWindow(TForm& form);
// Timer.cpp
std::uintptr_t StartPlatformTimer(TTimer& timer, unsigned interval);
void StopPlatformTimer(std::uintptr_t handle);
// CaseMapping.cpp
std::string LowerCase(std::string_view utf8);
// Resources.cpp
std::optional<std::string> ReadResource(const std::string& name);

} // namespace win32
