// The daily check-in window: the service's check-in page from the install folder in an embedded
// browser, which the dialog checks in for. The page calls "onsetresult"; the dialog asks the
// service (through the engine) on a pool thread, hands the result to the page function
// "setcheckin" and then the open missions to "setmission"; the page closes the dialog with
// "onconfirm" (1 after a successful check-in, 2 otherwise).
//
// One check-in runs at a time: "onsetresult" while one runs is refused. The pool task reaches the
// window only through posted messages that carry their own copy of the text; closing the window
// aborts a request in flight through the engine's abort callback and waits for the task.
#pragma once

#include "dlg/ie/iewndbasedlg.h"
#include "skingui/zmdialogimpl.h"

#include <memory>

class CThreadManage;
class CZornahelper;

class CDlgCheckin : public CIEWndBaseDlg<CDlgCheckin, 502>, public CZMDialogImpl<CDlgCheckin> {
public:
    typedef CIEWndBaseDlg<CDlgCheckin, 502> baseClass;
    static constexpr UINT kBrowserId = 1000;
    static constexpr UINT WM_SETCHECKINRESULT = WM_USER + 1;  // wParam: succeeded; lParam: CString* (owned)
    static constexpr UINT WM_SETMISSION = WM_USER + 2;        // lParam: CString* (owned)
    static constexpr int kPageWidth = 494;
    static constexpr int kPageHeight = 340;

    CDlgCheckin();
    ~CDlgCheckin() override;

    // The engine gateway and the thread pool the check-in uses (by default the program's).
    void SetServices(CZornahelper& gateway, CThreadManage& pool);

    BEGIN_MSG_MAP(CDlgCheckin)
        MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
        MESSAGE_HANDLER(WM_CLOSE, OnClose)
        MESSAGE_HANDLER(WM_SETCHECKINRESULT, OnSetCheckinResult)
        MESSAGE_HANDLER(WM_SETMISSION, OnSetMission)
        MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
        MESSAGE_HANDLER(WM_CTLCOLORSTATIC, OnCtlColor)
        MESSAGE_HANDLER(WM_CTLCOLORBTN, OnCtlColor)
        MESSAGE_HANDLER(WM_CTLCOLORDLG, OnCtlColor)
        CHAIN_MSG_MAP(baseClass)
        CHAIN_MSG_MAP(CZMDialogImpl<CDlgCheckin>)
    END_MSG_MAP()

    static const DISPSIMPLE_ENTRY<CDlgCheckin>* GetDispatchMap(int* pnCount);
    HRESULT onconfirm(UINT cArgs, VARIANTARG* pArgs, VARIANT* pResult);
    HRESULT onsetresult(UINT cArgs, VARIANTARG* pArgs, VARIANT* pResult);
    HRESULT getuserinfo(UINT cArgs, VARIANTARG* pArgs, VARIANT* pResult);
    HRESULT getjmpurl(UINT cArgs, VARIANTARG* pArgs, VARIANT* pResult);

    // The page wants a new window: the address opens in the user's browser (web addresses only).
    void OnNewWindow3(IDispatch** ppDisp, VARIANT_BOOL* pbCancel, DWORD dwFlags, BSTR bstrUrlContext,
                      BSTR bstrUrl) override;

    // The end value of the last run (1 checked in, 2 not, or what closing gave).
    int GetResultValue() const { return m_nResult; }
    INT_PTR DoModal(HWND hWndParent = ::GetActiveWindow(), LPARAM dwInitParam = 0);

    // The page files: the default one in the install folder, the downloadable one in the
    // configuration folder.
    static CString DefaultPagePath();
    static CString DownloadedPagePath();

private:
    struct TaskState;

    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL& bHandled);
    LRESULT OnClose(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnSetCheckinResult(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnSetMission(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnDestroy(UINT, WPARAM, LPARAM, BOOL& bHandled);
    LRESULT OnCtlColor(UINT, WPARAM, LPARAM, BOOL&);
    void ResizeTo(int cx, int cy);
    void StopTask();
    static void CheckinTask(LPVOID pParam);
    static void StopCheckinTask(LPVOID pParam);
    static HRESULT CALLBACK CheckinCancelCallback(LPVOID pContext, double, double, LONGLONG, LONGLONG, LONGLONG);

    BOOL m_bSucceeded = FALSE;
    UINT m_nTaskId = 0;
    std::shared_ptr<TaskState> m_spTask;
    CString m_strCheckinResult;
    CString m_strMission;
    HBRUSH m_hWhiteBrush = nullptr;
    int m_nResult = 0;
    CZornahelper* m_pGateway;
    CThreadManage* m_pPool;
};
