#pragma once
// The headless layer's parts of the window layer's contract (Layer.h),
// each defined in the file that says what it is for; its table is
// Contract.cpp.
#ifndef GREETING_HEADLESS_LAYER
#error "Contract.h is private to the headless layer"
#endif
#include "platform/Layer.h"

namespace headless {

// Application.cpp: the loop and the error box.
std::string StartPlatform(int& argc, char** argv);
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

} // namespace headless
