// IShellApp: the interface through which the engine library calls back into the program.
//
// The program's application object implements it; the gateway hands it to the engine through
// IShellAdapter::SetShellApp. The engine calls it on its own threads. The order of the operations
// is fixed and shared with the engine: never insert, remove or reorder one.
//
// Operations are COM-style (__stdcall, HRESULT) except Reserved1, DisablePauseButton and
// EnablePauseButton, which are ordinary member functions (the default member calling convention,
// which differs from __stdcall in the 32-bit build).
#pragma once

#include "zornahelper/zornarecords.h"

#include <unknwn.h>

struct IShellApp : public IUnknown {
    // 1: runs the program's shutdown once; the gateway's uninit result.
    virtual HRESULT STDMETHODCALLTYPE ExitApp() = 0;
    // 2: nWaitResult receives the balloon's answer when the engine waits for it (NULL: no wait);
    // the seventh parameter is not used (NULL).
    virtual HRESULT STDMETHODCALLTYPE ShowBalloon(int eBalloonStype, LPCWSTR szTile, LPCWSTR szMessage,
                                                  LPCWSTR szExtraParams, DWORD dwShowingTime,
                                                  int* nWaitResult, LPVOID pReserved) = 0;
    // 3
    virtual HRESULT STDMETHODCALLTYPE OpenShareSettingDlg(LPCWSTR szFileId, LPCWSTR szSession,
                                                          LPCWSTR szUserName) = 0;
    // 4: the second parameter is not used.
    virtual HRESULT STDMETHODCALLTYPE OpenPublinkDlg(LPCWSTR szPath, int nReserved) = 0;
    // 5: a switch forwarded by a second instance of the program.
    virtual HRESULT STDMETHODCALLTYPE DoCmdLineOption(LPCWSTR szCmdLine) = 0;
    // 6: runs the login wizard for the request; blocks until it ends.
    virtual HRESULT STDMETHODCALLTYPE ShowWebDialog(LPCWSTR szUrl, const LoginRequest* pRequest,
                                                    LoginResult* pResult) = 0;
    // 7
    virtual HRESULT STDMETHODCALLTYPE ColseWebDialog() = 0;
    // 8
    virtual HRESULT STDMETHODCALLTYPE ReStartTimer30min() = 0;
    // 9: the tray icon's default command.
    virtual HRESULT STDMETHODCALLTYPE SetTrayIconValue(int nCommandId) = 0;
    // 10: the parameter is not used.
    virtual HRESULT STDMETHODCALLTYPE CheckMainWnd(LPVOID pReserved) = 0;
    // 11
    virtual HRESULT STDMETHODCALLTYPE EnablePauseMenu(BOOL bEnable) = 0;
    // 12
    virtual HRESULT STDMETHODCALLTYPE PostMainWndNotify() = 0;
    // 13
    virtual HRESULT STDMETHODCALLTYPE ShowBindEmailDlg() = 0;
    // 14
    virtual HRESULT STDMETHODCALLTYPE ShowAccountSetting() = 0;
    // 15
    virtual HRESULT STDMETHODCALLTYPE OpenPath(LPCWSTR szPath) = 0;
    // 16
    virtual HRESULT STDMETHODCALLTYPE ForceShutDownAfterSync() = 0;
    // 17
    virtual HRESULT STDMETHODCALLTYPE CancelShutDown() = 0;
    // 18
    virtual HRESULT STDMETHODCALLTYPE GetShutDownAfterSync(int* pbShutDown) = 0;
    // 19
    virtual HRESULT STDMETHODCALLTYPE OpenHistoryVersDlg(LPCWSTR szHistoryInfo) = 0;
    // 20
    virtual HRESULT STDMETHODCALLTYPE RestartSync() = 0;
    // 21
    virtual HRESULT STDMETHODCALLTYPE CloseAllWindows() = 0;
    // 22
    virtual HRESULT STDMETHODCALLTYPE StartUserServices() = 0;
    // 23
    virtual HRESULT STDMETHODCALLTYPE ApplyRunWithSys() = 0;
    // 24
    virtual HRESULT STDMETHODCALLTYPE ShowCompressedFixDlg(LPCWSTR szMapFile) = 0;
    // 25
    virtual HRESULT STDMETHODCALLTYPE ShowClearCacheDlg(LPCWSTR szCacheInfo) = 0;
    // 26
    virtual HRESULT STDMETHODCALLTYPE ShowCacheRemindDlg(int nValue) = 0;
    // 27
    virtual HRESULT STDMETHODCALLTYPE ShowOptionDlg(int nPage) = 0;
    // 28
    virtual HRESULT STDMETHODCALLTYPE ShowRebindPathDlg(LPCWSTR szPath) = 0;
    // 29: runs the login wizard for the request; blocks until it ends.
    virtual HRESULT STDMETHODCALLTYPE ShowLoginWizard(const LoginRequest* pRequest, LoginResult* pResult) = 0;
    // 30
    virtual HRESULT STDMETHODCALLTYPE ShowSelectiveDlg() = 0;
    // 31: not COM-style; does nothing.
    virtual void Reserved1() = 0;
    // 32, 33: not COM-style.
    virtual HRESULT DisablePauseButton() = 0;
    virtual HRESULT EnablePauseButton() = 0;
    // 34
    virtual HRESULT STDMETHODCALLTYPE ShowFirstGuide(int nGuide) = 0;
    // 35
    virtual HRESULT STDMETHODCALLTYPE RefreshHistoryRecords(int nValue) = 0;
    // 36: the record is valid for the call only.
    virtual HRESULT STDMETHODCALLTYPE AddRecentRecord(const RecentSyncRecord* pRecord) = 0;
    // 37
    virtual HRESULT STDMETHODCALLTYPE SetExplorerInfo(ExplorerInfo info) = 0;
    // 38
    virtual HRESULT STDMETHODCALLTYPE OpenRecycleBin() = 0;
    // 39
    virtual HRESULT STDMETHODCALLTYPE ShowChooseDlg() = 0;
    // 40
    virtual HRESULT STDMETHODCALLTYPE AskKeepSharedFiles(LPCWSTR szPath) = 0;
    // 41: a modal message dialog; the chosen button. szButtons: button texts separated by '|'.
    virtual HRESULT STDMETHODCALLTYPE ShowMessageDlg(LPCWSTR szTitle, LPCWSTR szText, LPCWSTR szButtons,
                                                     int nIconType, int nButtonMode) = 0;
    // 42: FALSE disables the tray menu.
    virtual HRESULT STDMETHODCALLTYPE SetTrayIconFlag(BOOL bEnableMenu) = 0;
    // 43
    virtual HRESULT STDMETHODCALLTYPE Reserved2() = 0;
};

// {9211B308-9DA1-4E7D-91FF-EB01B42D4715}
__CRT_UUID_DECL(IShellApp, 0x9211b308, 0x9da1, 0x4e7d, 0x91, 0xff, 0xeb, 0x01, 0xb4, 0x2d, 0x47, 0x15)
