/*
 * Puts a balloon window behind the IBalloon2 calls and pairs it with the context of the request on
 * show. Show stores the context and hands the texts to the window; a closing that passes through
 * CloseBalloon reports its result to that context if the balloon is visible. The context then
 * stays in m_pContext until SetContext swaps it out, and a new Show expects to find that member
 * empty.
 */
#include "balloon/balloonadaptor.h"

#include "errorcheck/errorcheck.h"
#include "uitheme/uitheme.h"

#include <new>

IBalloon2* CCommonBalloon::CreateInstance()
{
    return new (std::nothrow) CCommonBalloon;
}

CCommonBalloon::CCommonBalloon()
{
    m_hTitleFont = CUITheme::Instance().GetFont(1);
    m_hBodyFont = CUITheme::Instance().GetFont(0);
}

CCommonBalloon::~CCommonBalloon()
{
    // Done here, while the object is still a CCommonBalloon, so that messages sent during the
    // destruction still find its overrides.
    if (CWindow::IsWindow())
        DestroyWindow();
}

LRESULT CCommonBalloon::OnCreate(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled)
{
    LRESULT lRet = CBalloon::OnCreate(uMsg, wParam, lParam, bHandled);
    const COLORREF clrLink = CUITheme::Instance().GetColor(2).ToCOLORREF();
    for (WTL::CHyperLink* pLink : {&m_link1, &m_link2}) {
        pLink->m_clrLink = clrLink;
        pLink->m_clrVisited = clrLink;
    }
    return lRet;
}

BOOL CCommonBalloon::Activate()
{
    if (!CWindow::IsWindow())
        return FALSE;
    ShowWindow(SW_SHOWNA);
    BringWindowToTop();
    return TRUE;
}

BOOL CCommonBalloon::Show(HWND hParent, int, LPCWSTR szTitle, LPCWSTR szMessage, LPCWSTR szSecondLink,
                          LPCWSTR szFirstLink, int nShowingTime, CBalloonContext* pContext)
{
    // The manager takes a previous context out before it shows a new request.
    ASSERT(m_pContext == 0);
    m_pContext = pContext;
    SetShowingTime(nShowingTime);
    return ShowBalloon(hParent, szTitle, szMessage, szSecondLink, szFirstLink);
}

BOOL CCommonBalloon::Destroy()
{
    return CWindow::IsWindow() ? DestroyWindow() : FALSE;
}

BOOL CCommonBalloon::Close()
{
    if (!CWindow::IsWindow())
        return FALSE;
    // Sent, not posted: the closing, with result 8, has run by the time this returns.
    SendMessage(WM_CLOSE);
    return TRUE;
}

BOOL CCommonBalloon::IsWindow()
{
    return CWindow::IsWindow();
}

BOOL CCommonBalloon::IsVisible()
{
    return CWindow::IsWindow() && IsWindowVisible();
}

CBalloonContext* CCommonBalloon::GetContext()
{
    return m_pContext;
}

CBalloonContext* CCommonBalloon::SetContext(CBalloonContext* pContext)
{
    // Nothing is deleted here; the old context passes to the caller.
    CBalloonContext* pOld = m_pContext;
    m_pContext = pContext;
    return pOld;
}

void CCommonBalloon::SetTrayAnchor(HWND hTrayWnd, UINT nIconId, const POINT* pptFallback)
{
    CBalloonImpl<CBalloon>::SetTrayAnchor(hTrayWnd, nIconId, pptFallback ? pptFallback->x : 0,
                                          pptFallback ? pptFallback->y : 0);
}

void CCommonBalloon::CloseBalloon(int nResult)
{
    // A hidden balloon has answered already.
    CBalloonContext* pContext = IsVisible() ? m_pContext : nullptr;
    if (pContext) {
        // The window stays during the call, so the manager cannot free the balloon meanwhile.
        m_pContext = nullptr;
        // With m_pContext null, a close nested in this call has no context to answer, and a nested
        // Show passes its assertion.
        pContext->OnResult(nResult, 0, 0);
        if (m_pContext) {
            // The callback showed a new request on this balloon: it stays open for that one.
            delete pContext;
            return;
        }
        // Put back so that GetContext and SetContext can still hand it out after the closing.
        m_pContext = pContext;
    }
    CBalloon::CloseBalloon(nResult);
}
