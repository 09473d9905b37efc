// What the maintenance dialogs (cache clean-up, space, countdown, about, rebind, repair) need from
// outside themselves: the engine's answers and reports, the settings they read or write, message
// boxes and the shell's "run this" call. The program uses the real host (the engine gateway, the
// registry and the system calls); a test installs its own host for the whole test program, so no
// test reaches the real engine, the user's settings or a real command.
//
// Every member may be called from any thread; the dialogs call them on their own thread only.
#pragma once

#include <atlstr.h>

#include <windows.h>

class IMaintenanceHost {
public:
    // ---- The engine ----
    // The engine's cache folder, as the engine names it.
    virtual HRESULT GetCachePath(CString* pstrPath) = 0;
    virtual HRESULT ReportAction(LPCWSTR szAction) = 0;
    virtual HRESULT OpenClearCache() = 0;
    virtual HRESULT OpenNotifySetting(int nValue) = 0;
    virtual HRESULT StartLogin(int nValue, int nPage) = 0;
    virtual HRESULT UnBind(BOOL bShowLoginPage, BOOL bOnlyShowToolTip) = 0;

    // ---- Settings and folders ----
    // "SyncRoot": the bound sync folder.
    virtual CString GetSyncRoot() = 0;
    virtual HRESULT SetSyncRoot(LPCWSTR szPath) = 0;
    // The program's folder and the configuration folder, with or without a trailing backslash.
    virtual CString GetProgramFolder() = 0;
    virtual CString GetConfigFolder() = 0;

    // ---- The user and the shell ----
    virtual int MessageBox(HWND hOwner, LPCWSTR szText, LPCWSTR szCaption, UINT uType) = 0;
    // The program's skinned question with Yes and No; IDYES when confirmed.
    virtual INT_PTR AskYesNo(HWND hOwner, LPCWSTR szText, LPCWSTR szTitle) = 0;
    // ShellExecuteW's contract: a value above 32 on success.
    virtual HINSTANCE ShellExecute(HWND hWnd, LPCWSTR szVerb, LPCWSTR szFile, LPCWSTR szParameters, int nShow) = 0;

protected:
    ~IMaintenanceHost() = default;
};

// The host the dialogs use: the program's own unless one was installed.
IMaintenanceHost& MaintenanceHost();
// Installs a host (null: the program's own again); returns the previous one. Set before any
// maintenance dialog opens, not while one runs.
IMaintenanceHost* SetMaintenanceHost(IMaintenanceHost* pHost);
