// Bytes from the system's cryptographic random source, for values that must not be guessed
// (request nonces, the state of an authorisation).
#pragma once

#include <windows.h>

// FALSE (and the buffer unspecified) when the source cannot be had.
BOOL FillRandom(BYTE* pBuffer, DWORD cbBuffer);
