// Masking floating-point exceptions with glibc, for the layers on Linux
// (Qt, headless).
#include "platform/FloatingPoint.h"

#include <cfenv>
#if defined(__i386__) || defined(__x86_64__)
#include <fpu_control.h>
#endif

void MaskFloatingPointExceptions()
{
#if defined(__i386__) || defined(__x86_64__)
    fpu_control_t controlWord = 0x133F;
    _FPU_SETCW(controlWord);
#endif
    // SSE (and every other unit glibc knows of): clear the enable bits.
    fedisableexcept(FE_ALL_EXCEPT);
}
