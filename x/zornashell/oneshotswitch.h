// The one-shot switches: tasks that one start of the program carries out before it looks for a
// running instance. The entry point tests them in a fixed order and carries out the first one
// present (_DoOneShotSwitch); afterwards the start either goes on or the process ends.
//
//   switch              condition            action                                 then
//   "-ChangeDir"        one value            _ChangeDir                             go on
//   "-SendTo"           values               _SendTo                                end
//   "-CleanLast"        values               _CleanLast                             go on
//   "-FamilialAffection"                     OpenFamilialFolder                     go on with a family account, else end
//   "-ShowRegPage"                           SetShowRegPageFlag(1)                  go on
//   "-PopupDisk"                             _PopupDisk                             end
//   "-ckud"                                  nothing here (the engine reads it)     end
//   "-openmain"                              _IPCOpenMain                           end
//   "-advtips"                               _ShowAdvTips                           end
//   "-exit"                                  _ExitOtherInstance                     end
//   "-ShowGuide"                             forwarded to the running instance      end
#pragma once

#include "commandlineoption.h"

#include <atlstr.h>

#include <windows.h>

enum OneShotResult {
    kOneShotNone,  // no one-shot switch: a plain start
    kOneShotGoOn,  // carried out; the start goes on
    kOneShotEnd,   // carried out; the process ends
};

OneShotResult _DoOneShotSwitch(CCommandLineOption& cmdLine);

// String-table ids of this unit's texts.
constexpr UINT IDS_SENDTO_NAME = 204;      // "Tessaly"
constexpr UINT IDS_FAMILY_FOLDER = 207;    // "Tessaly家族速達"

// The places bar of the common file dialog, under HKEY_CURRENT_USER.
extern const wchar_t kPlacesBarKey[];
// The shell path of the program's My Computer entry.
extern const wchar_t kMyComputerEntryPath[];

// Returns once no running instance holds the instance mutex.
void WaitForRunningInstance();

// "-ChangeDir <folder>": waits for the running instance, hands the folder to the Explorer
// extension (SetBindData), writes the Send To shortcut and the places bar.
void _ChangeDir(const CCommandLineOption& cmdLine);
// <Send To folder>\<szName>.lnk pointing at "velta.exe" in the "BinPath" folder with "-SendTo".
HRESULT CreateSendToShortcut(LPCWSTR szName);
// Puts the sync folder into the common file dialog's places bar. When the bar holds the
// program's own entry already ("VeltaValueIndex"), that entry is rewritten in place and the
// user's saved entry ("VeltaReplaceValue") is kept, so it can always be restored. S_FALSE when
// no sync folder is set.
HRESULT SetPlacesBar();

// "-SendTo <items>": the send-to command (dlg/sendtodlg.h).
void _SendTo(CCommandLineOption& cmdLine);

// "-CleanLast <token> <key> <word>": once no instance runs, stores the token followed by the key
// as the account's token and asks the engine to clear its database ("Clear", any case) or its
// option versions (any other word). The token and the key arrive protected for the current user
// (ProtectCleanLastValue); a value in any other form is refused and nothing is stored.
void _CleanLast(const CCommandLineOption& cmdLine);
// The form in which a starter of "-CleanLast" passes the token and the key: secrets never appear
// on a command line in the clear (cleanlastvalue.cpp, apart from the switches so that the
// starters need nothing else of them).
CString ProtectCleanLastValue(LPCWSTR szValue);
// The token or the key in the clear, or FALSE when the value is not in the protected form.
BOOL UnprotectCleanLastValue(LPCWSTR szValue, CString& strValue);
// " -CleanLast <token> <key> <word>" with the token and the key in that form.
CString CleanLastArgs(LPCWSTR szToken, LPCWSTR szKey, LPCWSTR szWord);

// Opens <sync folder>[\sharebox\<sharebox user>]\<string 207> in Explorer when it is a folder.
HRESULT OpenFamilialFolder(BOOL bFamilialAffection);

// "-PopupDisk <drive>": velta.dll's PopupDisk with the drive letter.
void _PopupDisk(const CCommandLineOption& cmdLine);

// "-exit": ends another instance of the program in this session (processhlp.h).
void _ExitOtherInstance();

// "-advtips": the tips window, and on OK a start of the program. Defined with the tips window.
void _ShowAdvTips();
