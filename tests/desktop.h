#pragma once
// The test harness for the window tests: programs as child processes,
// private X displays and Wayland compositors, and the X tools a person's
// eyes stand in for.
#include "compositor.h"
#include "display.h"
#include "image.h"
#include "process.h"
#include "x_windows.h"
