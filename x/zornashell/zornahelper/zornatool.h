// The functions of the tool library zornatool.dll that the program calls. velta.exe imports them
// by name (linked against the library's import library), so the library must be present beside
// the program for it to start. Plain C functions, default (cdecl) calling convention.
#pragma once

#ifdef ZORNATOOL_BUILD
#define ZORNATOOL_API extern "C" __declspec(dllexport)
#else
#define ZORNATOOL_API extern "C" __declspec(dllimport)
#endif

// Starts the tools: 0 = usable; anything else means the tool library did not start.
ZORNATOOL_API int __cdecl zOrnaTool_Run();
// Once at shutdown.
ZORNATOOL_API void __cdecl zOrnaTool_Exit();
// Whether the switch of the favourites or messenger-history sync can be used.
ZORNATOOL_API bool __cdecl zOrnaTool_CanSyncIEFavorite();
ZORNATOOL_API bool __cdecl zOrnaTool_CanSyncMsnMessage();
// Switch the sync on or off: 0 = done, other = failed.
ZORNATOOL_API int __cdecl zOrnaTool_SyncIEFavorite(bool bOn);
ZORNATOOL_API int __cdecl zOrnaTool_SyncMsnMessage(bool bOn);
