// The parts of the window layer's contract (Layer.h) that most layers
// write alike, written once. Each is compiled into a layer unless the
// layer's CMakeLists names it among the ones it supplies itself
// (greeting_layer_defaults), so that a layer writes only what differs.
#include "Application.h"
#include "Layer.h"

namespace layer {

#ifndef GREETING_LAYER_SUPPLIES_StartProblem
// Nothing to check first: the program can run wherever it was started.
std::string StartProblem() { return {}; }
#endif

#ifndef GREETING_LAYER_SUPPLIES_RunWhenReady
// The platform is ready at once.
int RunWhenReady(int argc, char* argv[], void (*program)()) { return RunProgram(argc, argv, program); }
#endif

#ifndef GREETING_LAYER_SUPPLIES_LoopOutlivesProgram
// The loop is the layer's own, and returns before the program does.
bool LoopOutlivesProgram() { return false; }
#endif

#ifndef GREETING_LAYER_SUPPLIES_StopPlatform
// Nothing to take down after the forms.
void StopPlatform(int) {}
#endif

#ifndef GREETING_LAYER_SUPPLIES_MessageOf
// The exception's own message.
std::string MessageOf(const std::exception& error) { return error.what(); }
#endif

} // namespace layer
