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
GREETING_LAYER_FUNCTION(StartPlatform);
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

} // namespace headless
