// Small helpers of CConnect's two source files.
#pragma once

#include <atlstr.h>
#include <oaidl.h>

// A message box without owner, or the tests' replacement (SetAddinMessageBox).
int ShowAddinMessage(LPCWSTR szText, LPCWSTR szCaption, UINT uType);

// The host's cancel-the-built-in-command value, as the host passes it: a VT_BOOL reference
// (possibly inside a VT_VARIANT reference) is written through; anything else becomes a VT_BOOL.
void SetCancelValue(VARIANT* pCancel, bool bCancel);
bool IsCancelSet(const VARIANT& cancel);

// A string of the add-in's string table; empty when it cannot be loaded.
CString LoadAddinText(UINT nId);
