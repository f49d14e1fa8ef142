// The parts of the window layer's contract (Layer.h) that most layers
// write alike, written once: a layer's table (its Contract.cpp) takes these
// for whatever it does not name, so that a layer writes only what differs.
#include "Application.h"
#include "Layer.h"

// Nothing to check first: the program can run wherever it was started.
std::string layer::defaults::NothingToCheck() { return {}; }

// The platform is ready at once.
int layer::defaults::RunAtOnce(int argc, char* argv[], void (*program)()) { return RunProgram(argc, argv, program); }

// The main form shown as any form is.
void layer::defaults::ShowAsAnyForm(TForm& mainForm) { WindowOf(mainForm).Show(); }

// The loop is the layer's own, and returns before the program does.
bool layer::defaults::LoopEndsFirst() { return false; }

// Nothing to take down after the forms.
void layer::defaults::NothingToStop(int) {}

// The exception's own message.
std::string layer::defaults::OwnMessage(const std::exception& error) { return error.what(); }
