#include "skingui/skinctrlx.h"

#include "skingui/paintdc.h"

namespace SKINGUI {

namespace {

const int kCornerSize = 6;

// One rounded rectangle with a one-pixel solid pen and a solid brush.
void RoundRectangle(HDC hDC, const RECT& rc, COLORREF crPen, COLORREF crFill)
{
    WTL::CPen pen;
    pen.CreatePen(PS_SOLID, 1, crPen);
    WTL::CBrush brush;
    brush.CreateSolidBrush(crFill);
    const HGDIOBJ hOldPen = ::SelectObject(hDC, pen);
    const HGDIOBJ hOldBrush = ::SelectObject(hDC, brush);
    ::RoundRect(hDC, rc.left, rc.top, rc.right, rc.bottom, kCornerSize, kCornerSize);
    ::SelectObject(hDC, hOldBrush);
    ::SelectObject(hDC, hOldPen);
}

}  // namespace

LRESULT CSkinHyperLink::HyperLinkHandling(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT lDefault)
{
    LRESULT lResult = 0;
    return Base::ProcessWindowMessage(m_hWnd, uMsg, wParam, lParam, lResult) ? lResult : lDefault;
}

LRESULT CSkinHyperLink::OnInput(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL&)
{
    // The static's own procedure sees every message but the button presses: a static that reports
    // clicks would send a command of its own besides the link's, and the owner would act twice.
    const bool bPress = uMsg == WM_LBUTTONDOWN || uMsg == WM_LBUTTONUP;
    const LRESULT lDefault = bPress ? 0 : DefWindowProc(uMsg, wParam, lParam);
    if (!IsWindow())
        return lDefault;
    InvalidateInParent();
    // A click may make the parent destroy the link: nothing is touched afterwards.
    return HyperLinkHandling(uMsg, wParam, lParam, lDefault);
}

LRESULT CSkinHyperLink::OnMouseTrack(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL&)
{
    const bool bHover = m_bHover;
    const LRESULT lDefault = DefWindowProc(uMsg, wParam, lParam);
    const LRESULT lResult = HyperLinkHandling(uMsg, wParam, lParam, lDefault);
    if (uMsg == WM_MOUSELEAVE || m_bHover != bHover)
        InvalidateInParent();
    return lResult;
}

void CSkinProgress::SetPos(double dPos, BOOL bForce)
{
    if (dPos == m_dPos && !bForce)
        return;
    m_dPos = dPos;
    // Invalidating a null window would invalidate every top-level window.
    if (IsWindow())
        Invalidate(TRUE);
}

void CSkinProgress::SetColors(COLORREF crBorder, COLORREF crBackground, COLORREF crBar)
{
    m_crBorder = crBorder;
    m_crBackground = crBackground;
    m_crBar = crBar;
}

void CSkinProgress::SetText(LPCWSTR szText)
{
    m_strText = szText != nullptr ? szText : L"";
    if (IsWindow())
        Invalidate(TRUE);
}

LRESULT CSkinProgress::OnCreate(UINT, WPARAM, LPARAM, BOOL& bHandled)
{
    m_dPos = 0.5;
    SetColors(kBorder, kBackground, kBar);
    bHandled = FALSE;
    return 0;
}

LRESULT CSkinProgress::OnPaint(UINT, WPARAM wParam, LPARAM, BOOL&)
{
    CWParamPaintDC dc(m_hWnd, wParam);
    RECT rc = {};
    GetClientRect(&rc);
    RoundRectangle(dc, rc, m_crBorder, m_crBackground);
    const int nBar = static_cast<int>((rc.right - rc.left - 2) * m_dPos);
    if (nBar > 0)
        RoundRectangle(dc, {rc.left + 1, rc.top + 1, rc.left + 1 + nBar, rc.bottom - 1}, m_crBar, m_crBar);

    if (!m_strText.IsEmpty()) {
        const int nOldMode = ::SetBkMode(dc, TRANSPARENT);
        CSelectedFont font(dc, ParentLayoutFont(GetParent()));
        SIZE size = {};
        ::GetTextExtentPoint32W(dc, m_strText, m_strText.GetLength(), &size);
        RECT rcText = rc;
        rcText.top = (rc.bottom - rc.top - size.cy) / 2;
        ::DrawTextW(dc, m_strText, m_strText.GetLength(), &rcText, DT_CENTER);
        ::SetBkMode(dc, nOldMode);
    }
    return 0;
}

}  // namespace SKINGUI
