// The registrar: carries out registry scripts (resources of type "REGISTRY" or text) to register
// and unregister COM servers.
//
// Script language (keywords without regard to case; a quoted name is never a keyword):
//
//     HKCR
//     {
//         NoRemove CLSID
//         {
//             ForceRemove {GUID} = s 'Name Class'
//             {
//                 InprocServer32 = s '%MODULE%'
//                 {
//                     val ThreadingModel = s 'Apartment'
//                 }
//             }
//         }
//     }
//
// - Roots: HKCR, HKCU, HKLM, HKU and their long names (HKEY_CLASSES_ROOT, ...).
// - A key is a name, optionally "= <value>" (its default value) and a block of values ("val name =
//   <value>") and sub-keys. Tokens are separated by white space, so "{GUID}" is a name and a lone
//   "{" opens a block; names and texts are bare words or quoted with '...' ('' is a quote).
// - Values: s 'text' (REG_SZ), d 'number' (REG_DWORD, decimal or 0x hex), b 'hex bytes'
//   (REG_BINARY).
// - %NAME% becomes the replacement added for NAME (AddReplacement); %% is a percent sign. An
//   unknown name is an error.
// - Marks in front of a key name: NoRemove (unregistration leaves the key and removes only what the
//   script names beneath it), ForceRemove (registration first deletes the key with everything under
//   it; unregistration deletes it whole), Delete (registration deletes the key; unregistration
//   does nothing with it).
//
// Registration creates every key and writes every value in script order and stops at the first
// failure; what was written before it stays (the caller decides what to do about a part-done
// registration). Unregistration removes, children first, every value the script names and every
// unmarked key that is left without sub-keys of its own, so keys that other programs added
// something to stay. A key that is missing is no failure.
//
// Scope (AtlSetRegistrationScope, process-wide): per user, keys under HKCR are written to
// HKEY_CURRENT_USER\Software\Classes; per user only, keys under HKLM are also left alone. Keys
// under HKCU stay where they are in every scope.
#pragma once

#include "atldef.h"

#include <string>
#include <utility>
#include <vector>

namespace ATL {

enum class AtlRegScope {
    Machine,      // as the script says
    PerUser,      // HKCR -> HKEY_CURRENT_USER\Software\Classes
    PerUserOnly,  // per user, and nothing under HKLM is written or removed
};

// Process-wide; meant for the short time of a registration (DllInstall's "user" form).
void AtlSetRegistrationScope(AtlRegScope scope);
AtlRegScope AtlGetRegistrationScope();
// The platform's names for the first two scopes.
HRESULT AtlSetPerUserRegistration(bool bEnable);
HRESULT AtlGetPerUserRegistration(bool* pbEnabled);

// The calling thread's locale is the system's for the life of the object, then the thread's own
// again: the registrar reads text scripts in the thread's ANSI code page, so a registration runs
// under the system locale whatever the caller's thread uses.
class CSystemThreadLocale {
public:
    CSystemThreadLocale() : m_lcid(::GetThreadLocale()) { ::SetThreadLocale(LOCALE_SYSTEM_DEFAULT); }
    ~CSystemThreadLocale() { ::SetThreadLocale(m_lcid); }
    CSystemThreadLocale(const CSystemThreadLocale&) = delete;
    CSystemThreadLocale& operator=(const CSystemThreadLocale&) = delete;

private:
    LCID m_lcid;
};

// A script that cannot be read (a syntax error, an unknown replacement).
constexpr HRESULT E_ATL_REGISTRAR_SYNTAX = HRESULT_FROM_WIN32(ERROR_BAD_FORMAT);

class CRegObject {
public:
    // The scope in force when the object is made (AtlGetRegistrationScope).
    CRegObject();
    explicit CRegObject(AtlRegScope scope) : m_scope(scope) {}

    // %szKey% becomes szItem (a later replacement of the same key wins). Keys compare without
    // regard to case.
    HRESULT AddReplacement(LPCWSTR szKey, LPCWSTR szItem);
    HRESULT ClearReplacements();

    // The script resource nID of type szType in the module hInst: text in UTF-16 (with its byte
    // order mark), UTF-8 (with its mark) or the thread's ANSI code page.
    HRESULT ResourceRegister(HINSTANCE hInst, UINT nID, LPCWSTR szType);
    HRESULT ResourceUnregister(HINSTANCE hInst, UINT nID, LPCWSTR szType);
    HRESULT StringRegister(LPCWSTR szScript);
    HRESULT StringUnregister(LPCWSTR szScript);

private:
    HRESULT Run(LPCWSTR szScript, bool bRegister);
    HRESULT RunResource(HINSTANCE hInst, UINT nID, LPCWSTR szType, bool bRegister);

    AtlRegScope m_scope;
    std::vector<std::pair<std::wstring, std::wstring>> m_replacements;
};

}  // namespace ATL

#ifndef _ATL_NO_AUTOMATIC_NAMESPACE
using namespace ATL;
#endif
