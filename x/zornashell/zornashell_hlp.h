// Small functions of the tray program: opening folders and files the way the user expects,
// string-table texts, formatting and joining texts, the program's folder, and the calls into the
// Explorer extension's library. None keeps state.
#pragma once

#include <atlstr.h>

#include <windows.h>
#include <shtypes.h>

#include <vector>

// ---- Opening in Explorer ----

// What OpenFolderInExplorer asks of the shell; tests replace it, the defaults are the system's.
struct ExplorerShell {
    // The window of an Explorer that already shows the folder (the browser object of
    // SHGetIDispatchForFolder from shdocvw.dll), or null. Failures to find the function are
    // returned as the result; no window is S_FALSE.
    HRESULT (*pfnFindFolderWindow)(LPCITEMIDLIST pidlFolder, HWND* phWnd);
    HINSTANCE(WINAPI* pfnShellExecute)(HWND hWnd, LPCWSTR szVerb, LPCWSTR szFile, LPCWSTR szParams,
                                       LPCWSTR szDir, INT nShow);
    HRESULT (*pfnOpenFolderAndSelect)(LPCITEMIDLIST pidlItem);
    // Brings the window to the front and shows it with nShow.
    void (*pfnActivate)(HWND hWnd, int nShow);

    static const ExplorerShell& System();
};
void SetExplorerShell(const ExplorerShell* pShell);  // null: the system's

// A missing path: S_OK, nothing done. A folder: the Explorer window that shows it already is
// restored (when minimised or hidden) and brought to the front, else a new one opens. A file: its
// folder opens with the file selected. Initialises COM on the calling thread.
HRESULT OpenFolderInExplorer(CString strPath);
// A folder: OpenFolderInExplorer; anything else is opened with its program ("open"), and when
// that fails it is shown selected in its folder. Always S_OK.
HRESULT OpenPath(LPCWSTR szPath);
// The sync folder ("SyncRoot") in Explorer; E_FAIL when none is set.
HRESULT OpenX();
// Opens the target (a web address) with the shell's "open" verb, no parameters or folder, through
// the shell of SetExplorerShell. TRUE when the shell took it.
BOOL ShellOpen(LPCWSTR szTarget, int nShow);

// ---- Texts ----

// The text of the program's string table, or "字符串加载失败" when it is missing or empty.
CString LoadResString(UINT nId);
// The items in order with the separator between them.
CString JoinString(const std::vector<CString>& vecItems, LPCWSTR szSeparator);
CString IntToString(int nValue);

struct _CTraceStack {
    static constexpr int kMaxFormatChars = 1023;
    // printf-style; output beyond kMaxFormatChars characters is cut.
    static CString FormatArgs(LPCWSTR szFormat, ...);
};

// A web address as the log may show it: a signed link carries its token in the query, so the
// query and fragment stay out ("?..." marks that there was one).
CString UrlForLog(LPCWSTR szUrl);

// ---- The program's folder and the Explorer extension ----

// The running program's folder with a trailing backslash.
CString GetExeDir();
// veltashellext.dll in the running program's folder.
CString GetShellExtDllPath();
// Calls the extension's RemoveShellNameSpaceLink (loaded for the call, freed afterwards). A
// missing library or export: HRESULT_FROM_WIN32 of the error. An exception inside the export is
// caught and logged; the result is then E_UNEXPECTED.
HRESULT _RemoveShellNameSpaceLink();
// The same for AddShellNameSpaceLink (the My Computer entry back, when the main window goes).
HRESULT CallAddShellNameSpaceLink();
