// The Windows layer's table: what it supplies of the window layer's
// contract (Layer.h). Nothing is checked first, its loop ends first, and
// the exception's own message is the one shown, as most layers have it.
#include "Contract.h"

constexpr layer::TPlatform layer::Platform{
    .RunWhenReady = win32::RunWhenReady,
    .StartPlatform = win32::StartPlatform,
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
