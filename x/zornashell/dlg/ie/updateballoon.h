// The update balloon: a small page of the service near the notification area that offers an
// update of the program. When the user accepts on the page ("commandok"), the engine downloads the
// update on a worker thread of the balloon; the page shows the progress ("showSetupProgress"),
// then "complete" (or "showError"), and 5 seconds after a successful download (or at once on the
// page's "updatefin") the engine is told to finish the update and the balloon closes.
//
// The main window owns it as a member and opens it modeless over the desktop with the page's
// address. It stays out of sight until the page gives its size; a page that does not within the
// page balloons' time-out (one that cannot load, or that the origin check keeps from the program)
// closes it, so that the main window takes the next offer. The worker and the engine's progress callback reach the page only through posted
// messages carrying their own copy of the call; the window's thread alone closes the worker's
// handle. Closing during a download makes the progress callback answer E_FAIL, which stops the
// engine, and waits for the worker (which never waits for the window).
#pragma once

#include "dlg/ie/iewndbasedlg.h"

#include <atomic>

class CZornahelper;

class CUpdateBalloon : public CIEWndBaseDlg<CUpdateBalloon, 231> {
public:
    typedef CIEWndBaseDlg<CUpdateBalloon, 231> baseClass;
    static constexpr UINT kBrowserId = 1016;
    static constexpr UINT WM_CALLPAGE = WM_USER + 36;       // lParam: PageCall* (owned by the message)
    static constexpr UINT WM_DOWNLOADENDED = WM_USER + 37;  // wParam: the download's HRESULT
    static constexpr UINT_PTR kFinishTimer = 1;
    static constexpr UINT_PTR kPageTimer = 2;
    static constexpr UINT kNetworkErrorText = 744;
    static constexpr HRESULT kUpdateNotNeeded = static_cast<HRESULT>(0x80041017);

    // A call into the page: the function and its arguments.
    struct PageCall {
        CString strFunction;
        std::vector<CString> vecArgs;
    };

    CUpdateBalloon();
    ~CUpdateBalloon() override;

    // Creates the window over the parent and shows the page at the address; NULL on failure.
    HWND Create(HWND hParent, LPCWSTR szUrl);
    // Stops a download, the timer and the browser and destroys the window.
    void Close();

    // The engine gateway (by default the program's) and the delay between a finished download
    // and the engine's finishing of the update (5000 ms).
    void SetGateway(CZornahelper& gateway) { m_pGateway = &gateway; }
    void SetFinishDelay(UINT nMilliseconds) { m_nFinishDelay = nMilliseconds; }
    // How long the page may take to give its size (kWebBalloonPageTimeout unless set).
    void SetPageTimeout(UINT nMilliseconds) { m_nPageTimeout = nMilliseconds; }

    BEGIN_MSG_MAP(CUpdateBalloon)
        MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
        MESSAGE_HANDLER(WM_CLOSE, OnClose)
        MESSAGE_HANDLER(WM_TIMER, OnTimer)
        MESSAGE_HANDLER(WM_CALLPAGE, OnCallPage)
        MESSAGE_HANDLER(WM_DOWNLOADENDED, OnDownloadEnded)
        CHAIN_MSG_MAP(baseClass)
    END_MSG_MAP()

    static const DISPSIMPLE_ENTRY<CUpdateBalloon>* GetDispatchMap(int* pnCount);
    HRESULT ClickNotify(UINT cArgs, VARIANTARG* pArgs, VARIANT* pResult);

    void OnNavigateError(IDispatch*, VARIANT*, VARIANT*, VARIANT*, VARIANT_BOOL*) override;
    void OnDocumentComplete(IDispatch*, VARIANT*) override {}

private:
    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnClose(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnTimer(UINT, WPARAM wParam, LPARAM, BOOL& bHandled);
    LRESULT OnCallPage(UINT, WPARAM, LPARAM lParam, BOOL&);
    LRESULT OnDownloadEnded(UINT, WPARAM wParam, LPARAM, BOOL&);
    void StartDownload();
    void JoinWorker();
    // From the worker's thread: a page call posted to the window (dropped when the post fails).
    void PostPageCall(LPCWSTR szFunction, std::vector<CString> vecArgs);
    static DWORD WINAPI DownloadThread(LPVOID pParam);
    static HRESULT CALLBACK ProgressCallback(LPVOID pContext, double dValue1, double dValue2, LONGLONG, LONGLONG,
                                             LONGLONG);

    CString m_strUrl;
    HANDLE m_hDownLoad = nullptr;  // the worker while it runs; closed on the window's thread only
    HANDLE m_hStop = nullptr;      // manual reset; set to stop the worker and the progress callback
    CZornahelper* m_pGateway;
    UINT m_nFinishDelay = 5000;
    UINT m_nPageTimeout;
};
