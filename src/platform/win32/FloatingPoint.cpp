#include "platform/FloatingPoint.h"

#include <float.h>

void MaskFloatingPointExceptions()
{
    _controlfp(_MCW_EM, _MCW_EM); // every exception masked, on the x87 and SSE alike
#if defined(__i386__) || defined(__x86_64__)
    // The x87 as a whole: 64-bit mantissa, round to nearest (on x64 the C
    // library leaves its precision alone).
    const unsigned short controlWord = 0x133F;
    __asm__ volatile("fldcw %0" : : "m"(controlWord));
#endif
}
