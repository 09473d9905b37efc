// Secrets that only this program reads back, protected for the current user on this machine
// (DPAPI): the stored form is useless to other users and on other machines. The protected form is
// hexadecimal text, so it fits a registry string and a command-line argument.
//
// szPurpose is mixed into the protection: a form made for one purpose does not unprotect for
// another.
#pragma once

#include <atlstr.h>

#include <windows.h>

// The protected form; empty when protection failed. An empty text protects to an empty form.
CString ProtectText(LPCWSTR szText, LPCWSTR szPurpose);
// FALSE when the form is not one that ProtectText made for this user and purpose; strText is then
// emptied. An empty form gives an empty text (TRUE).
BOOL UnprotectText(LPCWSTR szProtected, LPCWSTR szPurpose, CString& strText);
