#include "encrypt/random.h"

// RtlGenRandom (advapi32's SystemFunction036, there since Windows XP) needs no provider context,
// which a machine without a registered cryptographic provider cannot give.
#include <ntsecapi.h>

BOOL FillRandom(BYTE* pBuffer, DWORD cbBuffer)
{
    return RtlGenRandom(pBuffer, cbBuffer) ? TRUE : FALSE;
}
