// The send-to command: "-SendTo" with the items chosen in Explorer's Send To menu copies or moves
// them into a folder of the sync folder that the user picks.
//
// CSendToDlg is declared here as the one-shot switch calls it; it comes with the send-to sources.
#pragma once

#include "commandlineoption.h"

#include <windows.h>

class CSendToDlg {
public:
    CSendToDlg();
    ~CSendToDlg();
    CSendToDlg(const CSendToDlg&) = delete;
    CSendToDlg& operator=(const CSendToDlg&) = delete;

    // The whole command with the program's command line; 0.
    int Run(CCommandLineOption& cmdLine);
};

// TRUE when both name the same place: one leading and one trailing backslash are dropped from
// each, the rest is compared without case; nothing else is normalised (D:\a and D:\.\a differ).
BOOL IsSamePath(LPCWSTR szPath1, LPCWSTR szPath2);
