// The engine's cache folder, checked before anything in it is counted or deleted.
//
// The clean-up deletes every file of the folder that it is given. A wrong folder would delete the
// user's own files (an empty text is the current folder; a drive root; the sync folder, whose
// deletions the engine would carry to the online copy). So a folder is used only when it is an
// absolute path in its plain full form, an existing directory, the very folder the engine names as
// its cache, not a drive root, not the sync folder or inside it by any of its names (short name,
// junction, symbolic link: compared by identity, folderidentity.h), and neither the program's nor the
// configuration folder. It is then handed on with one trailing backslash, so that a search pattern
// or a file path built from it never reaches a sibling that shares its prefix ("D:\cache" +
// "*" would match "D:\cache2").
#pragma once

#include <atlstr.h>

#include <windows.h>

// What the folder is checked against.
struct CacheFolderFacts {
    CString strEnginePath;     // the engine's cache folder
    CString strSyncRoot;       // the sync folder ("" when none is bound)
    CString strProgramFolder;  // the program's folder
    CString strConfigFolder;   // the configuration folder
};

// S_OK and *pstrFolder the folder with a trailing backslash when it may be cleaned; otherwise
// E_INVALIDARG with *pstrFolder empty and the reason logged.
HRESULT CheckCacheFolder(LPCWSTR szFolder, const CacheFolderFacts& facts, CString* pstrFolder);

// CheckCacheFolder against the facts of the maintenance host (maintenancehost.h); an engine that
// cannot name its cache folder refuses every folder.
HRESULT ResolveCacheFolder(LPCWSTR szFolder, CString* pstrFolder);
