#pragma once
// The Qt layer's parts of the window layer's contract (Layer.h), each
// defined in the file that says what it is for; its table is Contract.cpp.
#ifndef GREETING_QT_LAYER
#error "Contract.h is private to the Qt layer"
#endif
#include "platform/Layer.h"

namespace qt {

// Application.cpp: the loop and the error box.
GREETING_LAYER_FUNCTION(StartProblem);
GREETING_LAYER_FUNCTION(StartPlatform);
GREETING_LAYER_FUNCTION(RunLoop);
GREETING_LAYER_FUNCTION(QuitLoop);
GREETING_LAYER_FUNCTION(StopPlatform);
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

} // namespace qt
