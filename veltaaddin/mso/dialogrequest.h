// The texts exchanged with the service's file dialog: the request the add-in builds from the
// host's own file dialog and the reply that carries the chosen files.
//
// Request: the ten lines "Title", "nOptions", "FilterIndex", "FileName", "DefaultExt", "Ctl3D",
// "Filter", "InitialDir", "CanCustom", "VeltaOn" as key=value, separated by CR LF, no line break
// after the last. Reply: lines separated by any run of CR and LF; each split at its first "="; the
// first occurrence of a key counts; "FileCount" and "FileNames" (case-sensitive) are read.
#pragma once

#include <atlbase.h>
#include <atlstr.h>

#include <vector>

// The host dialog's filters as "D1(E1)|E1|D2(E2)|E2..." (Description and Extensions of each item
// of its Filters collection, in order). Empty for a dialog without filters or without a dialog;
// a failure leaves the text empty and returns the host's error.
HRESULT BuildFilterString(IDispatch* pHostDialog, CString* pFilter);

// The request for a save (bSave, filter index 0) or an open dialog (filter index 1). The title is
// the add-in's string 103 (save) or 104 (open); the suggested name and the filters lose control
// characters, so no value can start a line of its own. Filters that cannot be read are left out.
CString BuildDialogRequest(IDispatch* pHostDialog, LPCWSTR szSuggestedName, int nFilterIndex, bool bSave,
                           int nVeltaOn);

// The chosen files of a reply, in order: with "FileCount" 1 the whole "FileNames" value, above 1
// "FileNames" split at "|" (empty pieces skipped). False (and no paths) when nothing was chosen.
bool ParseDialogReply(LPCWSTR szReply, std::vector<CString>* pPaths);
