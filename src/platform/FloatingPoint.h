#pragma once

// Masks every floating-point exception for the rest of the process: on x86
// the x87 control word becomes 0x133F (all six exceptions masked, 64-bit
// mantissa, round to nearest) and the SSE exceptions are masked too.
void MaskFloatingPointExceptions();
