// The web balloon (webballoondlg.h).
#include "dlg/ie/webballoondlg.h"

// Connects the balloon's page to the balloon through two methods that page script can call.
// OnInitDialog loads the address in m_strMessage into a hidden window and starts the page timer; a
// successful "adjustcontainer" stops that timer, shows the window and starts the close timer. The
// user's choices and a failed navigation go through EndBalloonLater, so the window outlives the
// call that asked for its end. OnDestroy stops both timers and the browser.
const DISPSIMPLE_ENTRY<CWebBalloonDlg>* CWebBalloonDlg::GetDispatchMap(int* pnCount)
{
    static const DISPSIMPLE_ENTRY<CWebBalloonDlg> s_map[] = {
        {L"ClickNotify", &CWebBalloonDlg::ClickNotify},
        {L"GetNormalData", &CWebBalloonDlg::GetNormalData},
        {nullptr, nullptr},
    };
    if (pnCount) *pnCount = 2;
    return s_map;
}

LRESULT CWebBalloonDlg::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
{
    InitIECtrl(kBrowserId, nullptr, static_cast<IDispatch*>(this));
    ResizeWebBalloon(m_hWnd, kBrowserId, 1, 1);
    Navigate(m_strMessage, TRUE);
    if (m_pModalResult) PlaceAtCorner(500);
    ShowWindow(SW_HIDE);
    SetTimer(kPageTimer, m_nPageTimeout);
    return TRUE;
}

HRESULT CWebBalloonDlg::ClickNotify(UINT cArgs, VARIANTARG* pArgs, VARIANT*)
{
    return HandleClickNotify(cArgs, pArgs, [this](const CString& strType, const CString& strContent) {
        HRESULT hr = S_OK;
        if (strType == L"windowclose") {
            EndBalloonLater(kBalloonClosed);
        } else if (strType == L"commandok") {
            EndBalloonLater(kBalloonFirstLink);
        } else if (strType == L"commandcancel") {
            EndBalloonLater(kBalloonSecondLink);
        } else if (strType == L"gotourl") {
            OpenWebAddress(strContent);
        } else if (strType == L"adjustcontainer") {
            hr = AdjustWebBalloonContainer(m_hWnd, kBrowserId, strContent);
            if (SUCCEEDED(hr)) {
                // The page is laid out: the balloon comes into view where it now stands.
                KillTimer(kPageTimer);
                ShowWindow(SW_SHOWNA);
                // A page may send its size again: SetTimer with the same id replaces the timer,
                // and the ticks counted so far stand.
                StartCloseTimer();
            }
        } else if (m_pfnCommand) {
            hr = m_pfnCommand(strType, strContent, m_pCommandContext);
        } else {
            hr = E_NOTIMPL;
        }
        return hr;
    });
}

HRESULT CWebBalloonDlg::GetNormalData(UINT cArgs, VARIANTARG* pArgs, VARIANT* pResult)
{
    // Declared ahead of the checks, which jump to Exit0: C++ allows no jump past an
    // initialization, and trace sits in a block of its own for the same reason.
    HRESULT hr = S_OK;
    CString strType, strTrace;
    if (cArgs != 1) {
        ASSERT(cArgs == 1);
        ERROR_CHECK_BOOLEX(cArgs == 1, E_FAIL);
    }
    strType = GetScriptArg(cArgs, pArgs, 0);
    {
        strTrace.Format(L"sDataType:%s", (LPCWSTR)strType);
        CTraceStack trace(__FILE__, __LINE__, L"VNotifyDlgBase::OnGetNormalData()", &hr, strTrace, TRUE);
        ERROR_CHECK_BOOLEX(strType.GetLength() > 0, E_FAIL);
        strType.MakeLower();
        // Other data types leave pResult untouched and still give S_OK.
        if (strType == L"getbubbleparams") {
            if (m_strParams.IsEmpty())
                ASSERT(!_base::m_strParams.IsEmpty());
            else
                SetScriptResult(pResult, m_strParams);
        }
    }
Exit0:
    return hr;
}

void CWebBalloonDlg::OnNavigateError(IDispatch*, VARIANT*, VARIANT*, VARIANT*, VARIANT_BOOL*)
{
    CTraceStack trace(__FILE__, __LINE__, L"CWebBalloonDlg::OnNavigateError()", nullptr, nullptr, TRUE);
    EndBalloonLater(kBalloonPageFailed);
}

void CWebBalloonDlg::OnDestroy()
{
    KillTimer(kPageTimer);
    KillTimer(kCloseTimer);
    UnInitIECtrl();
}
