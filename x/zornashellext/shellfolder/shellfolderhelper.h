// The shell integration of the sync folder: the My Computer entries (the login entry and the
// sync-folder entry, each shown while its key under MyComputer\NameSpace exists), the entry's
// folder-shortcut target, the Send To shortcut and the places bar of the file dialogs. The exports
// of the DLL that velta.exe and outside clean-up tools call forward here.
#pragma once

#include <atlstr.h>

#include <windows.h>

// The entries' CLSIDs in registry form.
extern const wchar_t kLoginEntryClsid[];     // the login entry (CNameSpaceShellFolder)
extern const wchar_t kSyncFolderEntryClsid[];  // the sync-folder entry (CShellFolderImpl)

// Creates HKCU\...\Explorer\MyComputer\Namespace\<szClsid> and refreshes My Computer. S_OK also
// when the key was there; E_FAIL (logged) when it cannot be created.
HRESULT AddMyComputerNamespace(LPCWSTR szClsid);
// Deletes that key with its sub-keys (a second try after a failure) and refreshes My Computer.
// S_OK also when the key was not there; E_FAIL (logged) when it stays.
HRESULT RemoveMyComputerNamespace(LPCWSTR szClsid);

HRESULT AddSyncRootNamespace();
HRESULT RemoveSyncRootNamespace();

// Writes the sync-folder entry's target (Instance\InitPropertyBag "Target" of its per-user class
// key), in the 64-bit registry view too on 64-bit Windows. E_FAIL (logged) at the first failure.
HRESULT SetFolderShortcutTarget(LPCWSTR szTarget);

// Puts back the places-bar entry that velta.exe replaced by the sync folder: "place<N>" with N
// from "VeltaValueIndex" gets the saved "VeltaReplaceValue" back (or is deleted when nothing was
// saved), and both bookkeeping values go. E_FAIL with nothing changed when the key, the index or
// a saved value that exists cannot be read.
HRESULT RestorePlacesBar();

// Deletes <Send To folder>\<szName>.lnk (a missing file is fine). E_FAIL when the Send To folder
// cannot be read.
HRESULT DeleteSendToShortcut(LPCWSTR szName);

// The system's folder-shortcut class serves the sync-folder entry. S_OK when it is registered;
// S_FALSE (logged) when it is missing: a system class is the system's to repair, never ours.
HRESULT EnsureFolderShortcutClass();

class CShellFolderHelper {
public:
    static CShellFolderHelper& Instance();

    // Binds the shell integration to szSyncRoot ("SyncRoot", the entry's target, the entry shown),
    // or unbinds it for an empty text (the Explorer windows showing the old folder closed, the
    // entry removed). FALSE when "SyncRoot" or the target could not be written.
    BOOL SetBindData(LPCWSTR szSyncRoot);
    // Undoes the shell integration: the Send To shortcut, the places-bar entry, the Explorer
    // windows showing the sync folder and the entry. "SyncRoot" stays.
    BOOL RemoveShellFolder();
};
