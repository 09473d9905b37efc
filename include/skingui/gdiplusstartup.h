// The one GDI+ start-up of a module.
//
// GDI+ must be started before any GDI+ object is made and shut down after the last one is gone.
// Every binary that draws with GDI+ (the program, a DLL) holds CGdiPlusStartup objects for as long
// as it draws: the first live object of the module starts GDI+, the last one to go shuts it down,
// so no other code calls GdiplusStartup or GdiplusShutdown. Each binary links its own copy of this
// library and so keeps its own start-up (GDI+ counts start-ups per process).
//
// The program holds one in its entry point for its whole run; a DLL holds one in each object that
// draws. Never construct or destroy one inside DllMain or a global constructor of a DLL: GDI+
// starts and stops a thread of its own, which the loader lock forbids.
#pragma once

#include <windows.h>

class CGdiPlusStartup {
public:
    CGdiPlusStartup();
    ~CGdiPlusStartup();
    CGdiPlusStartup(const CGdiPlusStartup&) = delete;
    CGdiPlusStartup& operator=(const CGdiPlusStartup&) = delete;

    // TRUE when GDI+ runs for this module (the start-up succeeded).
    BOOL IsStarted() const;
};
