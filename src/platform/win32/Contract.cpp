// The Windows layer's table: what it supplies of the window layer's
// contract (Layer.h). Nothing is checked first, its loop ends first, and
// the exception's own message is the one shown, as most layers have it;
// the main form is shown as the process was started.
#include "Contract.h"

constexpr layer::TPlatform layer::Platform{
    .RunWhenReady = win32::RunWhenReady,
    .StartPlatform = win32::StartPlatform,
    .ShowMainForm = win32::ShowMainForm,
    .RunLoop = win32::RunLoop,
    .QuitLoop = win32::QuitLoop,
    .ShowErrorBox = win32::ShowErrorBox,
    .CreateFormWindow = win32::CreateFormWindow,
    .StartPlatformTimer = win32::StartPlatformTimer,
    .StopPlatformTimer = win32::StopPlatformTimer,
    .LowerCase = win32::LowerCase,
    .ReadResource = win32::ReadResource,
};
static_assert(layer::Complete(layer::Platform));
