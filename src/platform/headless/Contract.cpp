// The headless layer's table: what it supplies of the window layer's
// contract (Layer.h). The program's resources are the built-in ones; the
// rest is as most layers have it.
#include "Contract.h"

constexpr layer::TPlatform layer::Platform{
    .StartPlatform = headless::StartPlatform,
    .RunLoop = headless::RunLoop,
    .QuitLoop = headless::QuitLoop,
    .ShowErrorBox = headless::ShowErrorBox,
    .CreateFormWindow = headless::CreateFormWindow,
    .StartPlatformTimer = headless::StartPlatformTimer,
    .StopPlatformTimer = headless::StopPlatformTimer,
    .LowerCase = headless::LowerCase,
    .ReadResource = layer::defaults::BuiltInResource,
};
static_assert(layer::Complete(layer::Platform));
