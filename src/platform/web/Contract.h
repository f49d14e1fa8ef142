#pragma once
// The web page's parts of the window layer's contract (Layer.h), each
// defined in the file that says what it is for; its table is Contract.cpp.
#ifndef GREETING_WEB_LAYER
#error "Contract.h is private to the web layer"
#endif
#include "platform/Layer.h"

namespace web {

// Application.cpp: the loop (the browser's) and the error box.
int RunWhenReady(int argc, char* argv[], void (*program)());
bool LoopOutlivesProgram();
std::string StartPlatform(int& argc, char** argv);
void RunLoop();
void QuitLoop();
void ShowErrorBox(const std::string& caption, const std::string& text);
std::string MessageOf(const std::exception& error);
// Form.cpp
std::unique_ptr<TFormWindow> CreateFormWindow(TForm& form);
// Timer.cpp
std::uintptr_t StartPlatformTimer(TTimer& timer, unsigned interval);
void StopPlatformTimer(std::uintptr_t handle);
// CaseMapping.cpp
std::string LowerCase(std::string_view utf8);

} // namespace web
