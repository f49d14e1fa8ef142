#include "platform/FloatingPoint.h"

// WebAssembly's floating point never traps: there is nothing to mask.
void MaskFloatingPointExceptions() {}
