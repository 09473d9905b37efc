// The web balloon: a notification near the notification area whose whole body is a page of the
// service (balloon type 2). The request's message is the page's address; the page lays itself
// out, gives the balloon its size ("adjustcontainer"), reads the request's extra parameters
// ("GetNormalData", "getbubbleparams") and ends the balloon with the user's choice:
// 1 "commandok", 2 "commandcancel", 8 "windowclose" (or the close timer, or Close), 0 when the page
// cannot be loaded. A command the balloon does not know goes to the callback of the request's
// context with result 0 and the two texts, and the balloon stays: it is not the request's answer.
//
// CBalloonBase<TBase> is the balloon dialog (IBalloon): the request, modal or modeless showing,
// the corner placement, the close timer. CWebBalloonDlg is the page's script interface.
// CBalloonAdaptor<CWebBalloonDlg> is what the balloon manager drives (IBalloon2).
//
// The balloon shows itself (without taking the focus) once its page has given its size; a page
// that gives none within kPageTimeout ends the balloon with 8, so that a requester waiting for the
// answer is never left waiting. Each balloon counts its own close-timer ticks.
#pragma once

#include "balloon/ballooncontext.h"
#include "dlg/ie/iewndbasedlg.h"
#include "dlg/ie/webballoonlayout.h"

// A page command the balloon does not know: (lower-cased command, content, context) → the answer
// the page gets.
typedef HRESULT (*BalloonCommandCallback)(LPCWSTR szCommand, LPCWSTR szContent, LPVOID pContext);

template <class TBase>
class ATL_NO_VTABLE CBalloonBase : public TBase {
public:
    static constexpr UINT WM_ENDBALLOON = WM_USER + 40;  // wParam: the end value
    static constexpr UINT_PTR kCloseTimer = 1;
    static constexpr UINT_PTR kPageTimer = 2;
    static constexpr UINT kPageTimeout = kWebBalloonPageTimeout;

    // Where the balloon's owner comes from: the window active when it appears (GetActiveWindow) in
    // the program; tests give a window of their own, since activation follows the whole session's
    // foreground. Null: the program's.
    typedef HWND (*ActiveWindowFinder)();
    static void SetActiveWindowFinder(ActiveWindowFinder pfnFind) { s_pfnFindActive = pfnFind; }

    // Stores the request and creates the window: modal (the end value in *pModalResult) when a
    // result pointer is given, modeless otherwise. S_OK; E_FAIL when the window could not be made.
    HRESULT Show(int nType, LPCWSTR szTitle, LPCWSTR szMessage, LPCWSTR szParams, int nShowingTime,
                 int* pModalResult, BalloonCommandCallback pfnCallback, LPVOID pCallbackContext)
    {
        m_nType = nType;
        m_strTitle = szTitle ? szTitle : L"";
        m_strMessage = szMessage ? szMessage : L"";
        m_strParams = szParams ? szParams : L"";
        m_nShowingTime = nShowingTime;
        m_pModalResult = pModalResult;
        m_pfnCommand = pfnCallback;
        m_pCommandContext = pCallbackContext;
        m_bClosed = false;
        m_nTicks = 0;
        const HWND hParent = s_pfnFindActive ? s_pfnFindActive() : ::GetActiveWindow();
        if (m_pModalResult) {
            const INT_PTR nResult = this->DoModal(hParent);
            *m_pModalResult = static_cast<int>(nResult);
            return nResult == -1 ? E_FAIL : S_OK;
        }
        return this->Create(hParent) != NULL ? S_OK : E_FAIL;
    }
    HRESULT Close()
    {
        EndBalloon(kBalloonClosed);
        return S_OK;
    }
    // Placed at the corner, topmost, shown without activation, the close timer started.
    HRESULT Popup()
    {
        PlaceAtCorner(0);
        this->SetWindowPos(HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
        this->ShowWindow(SW_SHOWNORMAL);
        StartCloseTimer();
        return S_OK;
    }
    BOOL IsClosed() const { return m_bClosed; }
    // How long the page may take to give its size (kPageTimeout unless set).
    void SetPageTimeout(UINT nMilliseconds) { m_nPageTimeout = nMilliseconds; }
    int GetHeight()
    {
        RECT rc = {};
        this->GetWindowRect(&rc);
        return rc.bottom - rc.top;
    }

    virtual void OnTimer(UINT_PTR nId)
    {
        if (nId == kPageTimer) {
            this->KillTimer(kPageTimer);
            EndBalloon(kBalloonClosed);  // the page never gave its size
            return;
        }
        if (nId != kCloseTimer) return;
        if (++m_nTicks >= m_nShowingTime / 1000) {
            this->KillTimer(kCloseTimer);
            m_nTicks = 0;
            EndBalloon(kBalloonClosed);
        }
    }
    virtual void OnDestroy() {}
    virtual void StartCloseTimer()
    {
        if (!m_pModalResult && m_nShowingTime > 0) this->SetTimer(kCloseTimer, 1000);
    }
    virtual void EndBalloon(int nResult)
    {
        m_bClosed = true;
        if (!this->IsWindow()) return;
        if (m_pModalResult) {
            this->EndDialog(nResult);
        } else {
            this->DestroyWindow();
        }
    }
    virtual void PlaceAtCorner(int dy) { PlaceWebBalloonAtCorner(this->m_hWnd, dy); }

    BEGIN_MSG_MAP(CBalloonBase)
        MESSAGE_HANDLER(WM_TIMER, OnTimerMsg)
        MESSAGE_HANDLER(WM_DESTROY, OnDestroyMsg)
        MESSAGE_HANDLER(WM_ENDBALLOON, OnEndBalloonMsg)
    END_MSG_MAP()

protected:
    // Ends the balloon once the page's call or the browser's event has returned: the window and
    // its browser are not destroyed under the browser's own call.
    void EndBalloonLater(int nResult) { this->PostMessage(WM_ENDBALLOON, static_cast<WPARAM>(nResult)); }
    LRESULT OnEndBalloonMsg(UINT, WPARAM wParam, LPARAM, BOOL&)
    {
        if (!m_bClosed) EndBalloon(static_cast<int>(wParam));
        return 0;
    }
    LRESULT OnTimerMsg(UINT, WPARAM wParam, LPARAM, BOOL&)
    {
        OnTimer(wParam);
        return 0;
    }
    LRESULT OnDestroyMsg(UINT, WPARAM, LPARAM, BOOL& bHandled)
    {
        OnDestroy();
        bHandled = FALSE;
        return 0;
    }

    int m_nType = 0;
    CString m_strTitle;
    CString m_strMessage;
    CString m_strParams;
    int m_nShowingTime = 0;
    int* m_pModalResult = nullptr;
    BalloonCommandCallback m_pfnCommand = nullptr;
    LPVOID m_pCommandContext = nullptr;
    bool m_bClosed = false;
    int m_nTicks = 0;  // this balloon's close-timer ticks
    UINT m_nPageTimeout = kPageTimeout;
    static inline ActiveWindowFinder s_pfnFindActive = nullptr;
};

class CWebBalloonDlg : public CBalloonBase<CIEWndBaseDlg<CWebBalloonDlg, 231>> {
public:
    typedef CBalloonBase<CIEWndBaseDlg<CWebBalloonDlg, 231>> baseClass;
    typedef CIEWndBaseDlg<CWebBalloonDlg, 231> pageClass;
    typedef baseClass _base;
    static constexpr UINT kBrowserId = 1016;

    BEGIN_MSG_MAP(CWebBalloonDlg)
        MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
        CHAIN_MSG_MAP(pageClass)
        CHAIN_MSG_MAP(baseClass)
    END_MSG_MAP()

    static const DISPSIMPLE_ENTRY<CWebBalloonDlg>* GetDispatchMap(int* pnCount);
    HRESULT ClickNotify(UINT cArgs, VARIANTARG* pArgs, VARIANT* pResult);
    HRESULT GetNormalData(UINT cArgs, VARIANTARG* pArgs, VARIANT* pResult);

    void OnNavigateError(IDispatch*, VARIANT*, VARIANT*, VARIANT*, VARIANT_BOOL*) override;
    void OnDocumentComplete(IDispatch*, VARIANT*) override {}
    void OnDestroy() override;

private:
    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&);
};

// A dialog balloon as the balloon manager drives it: the request's context learns the result.
// (T's own Close and IsWindow are reached through the IBalloon2 forms.)
//
// Every request is answered exactly once, since a requester may wait on the answer: with the
// balloon's end value when it ends itself, with 8 when its window goes without an end (destroyed
// while still hidden, or with the window that owns it), and with 8 at once when its window cannot
// be made (then Show fails). The page's own commands go to the context's callback beside that
// answer and are never taken for it: a waiting requester is released only when the balloon ends.
template <class T>
class CBalloonAdaptor : public IBalloon2, public T {
public:
    // The creator registered with the balloon factory; null when memory runs out.
    static IBalloon2* CreateInstance() { return new (std::nothrow) CBalloonAdaptor<T>(); }

    BOOL Activate() override
    {
        if (!this->IsWindow()) return FALSE;
        this->ShowWindow(SW_SHOWNA);
        this->BringWindowToTop();
        return TRUE;
    }
    BOOL Show(HWND, int nType, LPCWSTR szTitle, LPCWSTR szMessage, LPCWSTR szSecondLink, LPCWSTR,
              int nShowingTime, CBalloonContext* pContext) override
    {
        ASSERT(m_pContext == 0);
        m_pContext = pContext;
        m_bAnswered = false;
        if (SUCCEEDED(T::Show(nType, szTitle, szMessage, szSecondLink, nShowingTime, nullptr, &OnCommand, this)) &&
            T::IsWindow())
            return TRUE;
        this->m_bClosed = true;
        Answer(kBalloonClosed);
        return FALSE;
    }
    BOOL Destroy() override
    {
        if (this->IsWindow()) this->DestroyWindow();
        return TRUE;
    }
    BOOL Close() override
    {
        if (this->IsWindow()) EndBalloon(kBalloonClosed);
        return TRUE;
    }
    BOOL IsWindow() override { return T::IsWindow(); }
    BOOL IsVisible() override { return T::IsWindow() && ::IsWindowVisible(this->m_hWnd); }
    CBalloonContext* GetContext() override { return m_pContext; }
    CBalloonContext* SetContext(CBalloonContext* pContext) override
    {
        CBalloonContext* pOld = m_pContext;
        m_pContext = pContext;
        return pOld;
    }
    void SetTrayAnchor(HWND, UINT, const POINT*) override {}

    void EndBalloon(int nResult) override
    {
        this->m_bClosed = true;
        Answer(nResult);
        if (T::IsWindow()) T::DestroyWindow();
    }
    void OnDestroy() override
    {
        T::OnDestroy();
        this->m_bClosed = true;
        Answer(kBalloonClosed);
    }

    CBalloonContext* m_pContext = nullptr;

private:
    // The request's one answer; later ones are dropped.
    void Answer(int nResult)
    {
        if (m_bAnswered) return;
        m_bAnswered = true;
        if (m_pContext) m_pContext->OnResult(nResult, 0, 0);
    }

    bool m_bAnswered = false;

    static HRESULT OnCommand(LPCWSTR szCommand, LPCWSTR szContent, LPVOID pContext)
    {
        auto* pThis = static_cast<CBalloonAdaptor<T>*>(pContext);
        if (pThis->m_pContext && !pThis->m_bAnswered)
            pThis->m_pContext->OnPageCommand(szCommand, szContent);
        return S_OK;
    }
};
