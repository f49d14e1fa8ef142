// The web page's table: what it supplies of the window layer's contract
// (Layer.h). The program's resources are the built-in ones; nothing is
// checked first and nothing is taken down after the forms.
#include "Contract.h"

constexpr layer::TPlatform layer::Platform{
    .RunWhenReady = web::RunWhenReady,
    .LoopOutlivesProgram = web::LoopOutlivesProgram,
    .StartPlatform = web::StartPlatform,
    .RunLoop = web::RunLoop,
    .QuitLoop = web::QuitLoop,
    .ShowErrorBox = web::ShowErrorBox,
    .MessageOf = web::MessageOf,
    .CreateFormWindow = web::CreateFormWindow,
    .StartPlatformTimer = web::StartPlatformTimer,
    .StopPlatformTimer = web::StopPlatformTimer,
    .LowerCase = web::LowerCase,
    .ReadResource = layer::defaults::BuiltInResource,
};
static_assert(layer::Complete(layer::Platform));
