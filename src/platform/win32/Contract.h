#pragma once
// The Windows layer's parts of the window layer's contract (Layer.h), each
// defined in the file that says what it is for; its table is Contract.cpp.
#ifndef GREETING_WIN32_LAYER
#error "Contract.h is private to the Windows layer"
#endif
#include "platform/Layer.h"

namespace win32 {

// Application.cpp: the message loop and the message box.
GREETING_LAYER_FUNCTION(RunWhenReady);
GREETING_LAYER_FUNCTION(StartPlatform);
GREETING_LAYER_FUNCTION(ShowMainForm);
GREETING_LAYER_FUNCTION(RunLoop);
GREETING_LAYER_FUNCTION(QuitLoop);
GREETING_LAYER_FUNCTION(ShowErrorBox);
// Form.cpp
GREETING_LAYER_FUNCTION(CreateFormWindow);
// Timer.cpp
GREETING_LAYER_FUNCTION(StartPlatformTimer);
GREETING_LAYER_FUNCTION(StopPlatformTimer);
// CaseMapping.cpp
GREETING_LAYER_FUNCTION(LowerCase);
// Resources.cpp
GREETING_LAYER_FUNCTION(ReadResource);

} // namespace win32
