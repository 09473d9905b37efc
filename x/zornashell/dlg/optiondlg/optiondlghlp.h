// Small helpers shared by the option dialogs.
#pragma once

#include <atlstr.h>

#include <windows.h>

// A string of the resource module's string table (empty when it has none).
CString LoadText(UINT nId);
// Gives the dialog the program's icon (128) at the system's big and small icon sizes.
void SetProgramIcons(HWND hDlg);
// The program's message box over the owner: the text under the caption "Tessaly" (string 146),
// the picture of the icon kind (CMessageDlg::IconKind) and one OK button.
void ShowMessage(HWND hOwner, LPCWSTR szText, int nIconKind);
