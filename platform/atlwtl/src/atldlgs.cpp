// The common file dialogs, loaded on first use.
#include "atldlgs.h"

namespace WTL {

namespace {

typedef BOOL(WINAPI* PFN_FileDialog)(LPOPENFILENAMEW);

struct FileDialogs {
    PFN_FileDialog pfnOpen = NULL;
    PFN_FileDialog pfnSave = NULL;
};

FileDialogs LoadFileDialogs()
{
    FileDialogs dialogs;
    WCHAR szPath[MAX_PATH] = {};
    const UINT n = ::GetSystemDirectoryW(szPath, MAX_PATH);
    static const WCHAR kName[] = L"\\comdlg32.dll";
    if (n == 0 || n + (sizeof(kName) / sizeof(kName[0])) > MAX_PATH)
        return dialogs;
    ::lstrcatW(szPath, kName);
    // Kept loaded for the rest of the process: a dialog may run again at any time.
    const HMODULE hModule = ::LoadLibraryW(szPath);
    if (hModule == NULL)
        return dialogs;
    dialogs.pfnOpen = reinterpret_cast<PFN_FileDialog>(::GetProcAddress(hModule, "GetOpenFileNameW"));
    dialogs.pfnSave = reinterpret_cast<PFN_FileDialog>(::GetProcAddress(hModule, "GetSaveFileNameW"));
    return dialogs;
}

} // namespace

BOOL RunFileDialog(BOOL bOpenFileDialog, OPENFILENAMEW* pOfn)
{
    static const FileDialogs dialogs = LoadFileDialogs();
    const PFN_FileDialog pfn = bOpenFileDialog ? dialogs.pfnOpen : dialogs.pfnSave;
    if (pfn == NULL) {
        ::SetLastError(dialogs.pfnOpen == NULL && dialogs.pfnSave == NULL ? ERROR_MOD_NOT_FOUND : ERROR_PROC_NOT_FOUND);
        return FALSE;
    }
    return pfn(pOfn);
}

} // namespace WTL
