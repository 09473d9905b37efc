// CShellApp: the application object of the program's first instance. It owns the hidden main
// window, starts the thread pool and the engine at initialisation and ends them in a fixed order
// at exit, and implements IShellApp, through which the engine calls back into the program.
//
// Threads: the engine calls the IShellApp operations on its own threads. Almost every one becomes
// a message to the main window, so that the work happens on the main thread:
// - a posted request carries its own copy of its text (dlg/mainwndmsg.h), freed by the handler; the
//   members below only keep the last text of each kind (they are written under the object's lock);
// - a sent request blocks the calling engine thread until the main thread has handled it;
// - ExitApp runs the shutdown on the main thread only: called elsewhere it asks the main thread
//   for it (a private window of this object) and returns at once, so no engine thread ever waits
//   for itself or destroys the main window.
// The reference count is interlocked.
#pragma once

#include "dlg/maindlg.h"
#include "zornahelper/ishellapp.h"

#include <atlbase.h>
#include <atlcom.h>
#include <atlstr.h>
#include <atlwin.h>

class CShellApp;

// The private window through which ExitApp reaches the main thread.
class CExitRequestWnd : public CWindowImpl<CExitRequestWnd, CWindow, CWinTraits<0, 0>> {
public:
    static constexpr UINT WM_EXITREQUEST = WM_APP + 1;

    explicit CExitRequestWnd(CShellApp& app) : m_app(app) {}

    BEGIN_MSG_MAP(CExitRequestWnd)
        MESSAGE_HANDLER(WM_EXITREQUEST, OnExitRequest)
    END_MSG_MAP()

    LRESULT OnExitRequest(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);

private:
    CShellApp& m_app;
};

class CShellApp : public CComObjectRootEx<CComMultiThreadModel>, public IShellApp {
public:
    BEGIN_COM_MAP(CShellApp)
        COM_INTERFACE_ENTRY(IShellApp)
    END_COM_MAP()

    // A new object with one reference in *ppShellApp; E_FAIL when it cannot be had.
    static HRESULT CreateInstance(IShellApp** ppShellApp);
    // On the main thread: the thread pool (2 workers), the engine, the main window ("-silent": no
    // tray icon), then the engine gets the window and its try-login thread starts.
    HRESULT Init();

    // ---- IShellApp ----
    STDMETHOD(ExitApp)() override;
    STDMETHOD(ShowBalloon)(int eBalloonStype, LPCWSTR szTile, LPCWSTR szMessage, LPCWSTR szExtraParams,
                           DWORD dwShowingTime, int* nWaitResult, LPVOID pReserved) override;
    STDMETHOD(OpenShareSettingDlg)(LPCWSTR szFileId, LPCWSTR szSession, LPCWSTR szUserName) override;
    STDMETHOD(OpenPublinkDlg)(LPCWSTR szPath, int nReserved) override;
    STDMETHOD(DoCmdLineOption)(LPCWSTR szCmdLine) override;
    STDMETHOD(ShowWebDialog)(LPCWSTR szUrl, const LoginRequest* pRequest, LoginResult* pResult) override;
    STDMETHOD(ColseWebDialog)() override;
    STDMETHOD(ReStartTimer30min)() override;
    STDMETHOD(SetTrayIconValue)(int nCommandId) override;
    STDMETHOD(CheckMainWnd)(LPVOID pReserved) override;
    STDMETHOD(EnablePauseMenu)(BOOL bEnable) override;
    STDMETHOD(PostMainWndNotify)() override;
    STDMETHOD(ShowBindEmailDlg)() override;
    STDMETHOD(ShowAccountSetting)() override;
    STDMETHOD(OpenPath)(LPCWSTR szPath) override;
    STDMETHOD(ForceShutDownAfterSync)() override;
    STDMETHOD(CancelShutDown)() override;
    STDMETHOD(GetShutDownAfterSync)(int* pbShutDown) override;
    STDMETHOD(OpenHistoryVersDlg)(LPCWSTR szHistoryInfo) override;
    STDMETHOD(RestartSync)() override;
    STDMETHOD(CloseAllWindows)() override;
    STDMETHOD(StartUserServices)() override;
    STDMETHOD(ApplyRunWithSys)() override;
    STDMETHOD(ShowCompressedFixDlg)(LPCWSTR szMapFile) override;
    STDMETHOD(ShowClearCacheDlg)(LPCWSTR szCacheInfo) override;
    STDMETHOD(ShowCacheRemindDlg)(int nValue) override;
    STDMETHOD(ShowOptionDlg)(int nPage) override;
    STDMETHOD(ShowRebindPathDlg)(LPCWSTR szPath) override;
    STDMETHOD(ShowLoginWizard)(const LoginRequest* pRequest, LoginResult* pResult) override;
    STDMETHOD(ShowSelectiveDlg)() override;
    void Reserved1() override;
    HRESULT DisablePauseButton() override;
    HRESULT EnablePauseButton() override;
    STDMETHOD(ShowFirstGuide)(int nGuide) override;
    STDMETHOD(RefreshHistoryRecords)(int nValue) override;
    STDMETHOD(AddRecentRecord)(const RecentSyncRecord* pRecord) override;
    STDMETHOD(SetExplorerInfo)(ExplorerInfo info) override;
    STDMETHOD(OpenRecycleBin)() override;
    STDMETHOD(ShowChooseDlg)() override;
    STDMETHOD(AskKeepSharedFiles)(LPCWSTR szPath) override;
    STDMETHOD(ShowMessageDlg)(LPCWSTR szTitle, LPCWSTR szText, LPCWSTR szButtons, int nIconType,
                              int nButtonMode) override;
    STDMETHOD(SetTrayIconFlag)(BOOL bEnableMenu) override;
    STDMETHOD(Reserved2)() override;

    virtual ~CShellApp();

    CMainDlg m_MainDlg;
    CString m_strHistoryInfo;
    CString m_strShareInfo;
    CString m_strCompressedFixInfo;
    CString m_strCacheInfo;  // ShowClearCacheDlg and ShowRebindPathDlg
    CString m_strPublinkPath;
    CString m_strKeepSharedPath;

protected:
    CShellApp();  // created as CComObject<CShellApp> (CreateInstance)

private:
    friend class CExitRequestWnd;

    // The shutdown itself, on the main thread; the gateway's uninit result.
    HRESULT _DoExit();
    // FALSE (and the failed-check line) when the main window does not exist.
    BOOL _HasWindow(const char* szFile, int nLine);
    // Keeps the text in the member (under the lock) and posts its own copy of it.
    HRESULT _PostText(CString& strMember, UINT uMsg, LPCWSTR szText);
    HRESULT _Post(UINT uMsg, WPARAM wParam, LPARAM lParam);
    HRESULT _Send(UINT uMsg, WPARAM wParam, LPARAM lParam, bool bLogNegative);

    DWORD m_dwMainThreadId;
    CExitRequestWnd m_exitWnd;
};
