#pragma once
// The web page's parts of the window layer's contract (Layer.h), each
// defined in the file that says what it is for; its table is Contract.cpp.
#ifndef GREETING_WEB_LAYER
#error "Contract.h is private to the web layer"
#endif
#include "platform/Layer.h"

namespace web {

// Application.cpp: the loop (the browser's) and the error box.
GREETING_LAYER_FUNCTION(RunWhenReady);
GREETING_LAYER_FUNCTION(LoopOutlivesProgram);
GREETING_LAYER_FUNCTION(StartPlatform);
GREETING_LAYER_FUNCTION(RunLoop);
GREETING_LAYER_FUNCTION(QuitLoop);
GREETING_LAYER_FUNCTION(ShowErrorBox);
GREETING_LAYER_FUNCTION(MessageOf);
// Form.cpp
GREETING_LAYER_FUNCTION(CreateFormWindow);
// Timer.cpp
GREETING_LAYER_FUNCTION(StartPlatformTimer);
GREETING_LAYER_FUNCTION(StopPlatformTimer);
// CaseMapping.cpp
GREETING_LAYER_FUNCTION(LowerCase);

} // namespace web
