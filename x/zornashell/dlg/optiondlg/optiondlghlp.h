// Small helpers shared by the option dialogs.
#pragma once

#include <atlstr.h>

#include <windows.h>

#include <functional>

// A string of the resource module's string table (empty when it has none).
CString LoadText(UINT nId);
// Gives the dialog the program's icon (128) at the system's big and small icon sizes.
void SetProgramIcons(HWND hDlg);
// The program's message box over the owner: the text under the caption "Tessaly" (string 146),
// the picture of the icon kind (CMessageDlg::IconKind) and one OK button.
void ShowMessage(HWND hOwner, LPCWSTR szText, int nIconKind);

// How the option pages show a message: owner, text and the message box style (icon, buttons,
// MB_SETFOREGROUND | MB_TOPMOST); the button pressed comes back. Tests put in their own.
typedef std::function<int(HWND hOwner, LPCWSTR szText, UINT uStyle)> OptionMessageSink;
// The system's message box with the program's caption (string 146).
int ShowOptionMessage(HWND hOwner, LPCWSTR szText, UINT uStyle);

// How a page opens one of the dialogs it shares with another page (tests put in their own).
typedef std::function<void(HWND hOwner)> OptionDialogOpener;
// The selective-sync dialog of the signed-in account, modal over the owner.
void OpenSelectiveSyncDlg(HWND hOwner);
// The file-type filter dialog, modal over the owner.
void OpenFileFilterDlg(HWND hOwner);
