// The Qt layer's table: what it supplies of the window layer's contract
// (Layer.h). It runs when the program is ready, and its loop ends first,
// as most layers' do.
#include "Contract.h"

constexpr layer::TPlatform layer::Platform{
    .StartProblem = qt::StartProblem,
    .StartPlatform = qt::StartPlatform,
    .RunLoop = qt::RunLoop,
    .QuitLoop = qt::QuitLoop,
    .StopPlatform = qt::StopPlatform,
    .ShowErrorBox = qt::ShowErrorBox,
    .CreateFormWindow = qt::CreateFormWindow,
    .StartPlatformTimer = qt::StartPlatformTimer,
    .StopPlatformTimer = qt::StopPlatformTimer,
    .LowerCase = qt::LowerCase,
    .ReadResource = qt::ReadResource,
};
static_assert(layer::Complete(layer::Platform));
