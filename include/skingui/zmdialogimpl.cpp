/*
 * Replaces a dialog's system frame with a drawn one. InitFrame rounds the window, drops the system
 * menu, resets the buttons and attaches the shadow; OnNcCalcSize reserves the margins and places
 * the buttons whenever the window is measured. OnNcHitTest turns mouse positions into hit codes,
 * and the mouse handlers use these to change the buttons' state bits. A change marks a button
 * dirty, and it is then painted straight to the window, while DrawFrame composes the whole frame
 * off screen. Button rectangles are in window coordinates throughout.
 */
#include "skingui/zmdialogimpl.h"

#include "skingui/paintdc.h"

#include <atlstr.h>

#include <gdiplus.h>

namespace {

constexpr COLORREF kGlyphNormal = RGB(149, 167, 189);
constexpr COLORREF kGlyphPressed = RGB(103, 103, 103);
constexpr COLORREF kGlyphHotClose = RGB(219, 23, 23);
constexpr COLORREF kGlyphHotMinimise = RGB(12, 166, 36);
constexpr int kGlyphInset = 3;
constexpr int kMinimiseBarFromBottom = 6;
constexpr int kCloseStroke = 2;
constexpr int kMinimiseStroke = 3;
// Width and height of the corner ellipse, so the corner radius is half of this.
constexpr int kCornerEllipse = 3;
// Measured from the window's right edge to the button's right edge. The 28 below is this 8, the 16
// wide close button and a gap of 4.
constexpr int kCloseFromRight = 8;
constexpr int kMinimiseFromRight = 28;
constexpr int kIconSize = 16;
// The 16 pixel icon and 2 pixels of space.
constexpr int kTitleIconShift = 18;

}  // namespace

BOOL CZMCaptionButton::ModifyState(UINT uRemove, UINT uAdd)
{
    // Removal comes first, so a bit in both masks ends up set.
    const UINT uNew = (m_uState & ~uRemove) | uAdd;
    if (uNew == m_uState)
        return FALSE;
    m_uState = uNew;
    // Taking 0x204 from a hot button gets here and returns TRUE; doing it again changes nothing,
    // returns FALSE and causes no repaint.
    m_bDirty = TRUE;
    return TRUE;
}

void CZMCaptionButton::Draw(HDC hDC)
{
    // A hidden button keeps its dirty flag, so it is still due for painting if it is shown later.
    if (!m_bVisible)
        return;
    COLORREF crGlyph = kGlyphNormal;
    // Pressed goes before hot, since a button under the mouse usually has both bits.
    if (IsPressed())
        crGlyph = kGlyphPressed;
    else if (IsHot())
        crGlyph = m_nHitCode == HTCLOSE ? kGlyphHotClose : kGlyphHotMinimise;

    WTL::CBrush brush(::CreateSolidBrush(m_crBk));
    ::FillRect(hDC, &m_rect, brush);
    const RECT& rc = m_rect;
    // For a button at (376, 8)-(392, 24) the cross spans (379, 11) to (389, 21); in the other
    // branch the bar of a button at (356, 8)-(372, 24) runs from x = 359 to 369 at y = 18.
    if (m_nHitCode == HTCLOSE) {
        WTL::CPen pen(::CreatePen(PS_SOLID, kCloseStroke, crGlyph));
        // The old pen must go back before CPen deletes its own: the DC is the caller's and lives
        // on, and a pen still selected into a DC is not deleted.
        const HGDIOBJ hOld = ::SelectObject(hDC, pen);
        ::MoveToEx(hDC, rc.left + kGlyphInset, rc.top + kGlyphInset, nullptr);
        ::LineTo(hDC, rc.right - kGlyphInset, rc.bottom - kGlyphInset);
        ::MoveToEx(hDC, rc.right - kGlyphInset, rc.top + kGlyphInset, nullptr);
        ::LineTo(hDC, rc.left + kGlyphInset, rc.bottom - kGlyphInset);
        ::SelectObject(hDC, hOld);
    } else {
        WTL::CPen pen(::CreatePen(PS_SOLID, kMinimiseStroke, crGlyph));
        const HGDIOBJ hOld = ::SelectObject(hDC, pen);
        ::MoveToEx(hDC, rc.left + kGlyphInset, rc.bottom - kMinimiseBarFromBottom, nullptr);
        ::LineTo(hDC, rc.right - kGlyphInset, rc.bottom - kMinimiseBarFromBottom);
        ::SelectObject(hDC, hOld);
    }
    m_bDirty = FALSE;
}

CZMFrame::CZMFrame()
{
    // The hit code also chooses glyph and hot colour in Draw, and a new button starts with
    // HTCLOSE, so the minimise button needs its own.
    m_btnClose.m_nHitCode = HTCLOSE;
    m_btnMin.m_nHitCode = HTMINBUTTON;
}

int CZMFrame::GetLeftInset() const
{
    // A picture 164 pixels wide moves the client's left edge to 164.
    Gdiplus::Bitmap* pImage = m_FrameImage.GetBitmap();
    return pImage != nullptr ? static_cast<int>(pImage->GetWidth()) : m_nSideMargin;
}

// Used by OnNcCalcSize and DrawFrame alike, so that the area left out of the drawing is the one
// reported as client. Without a picture a 400 x 300 window at (0, 0) gives (10, 32)-(390, 290).
RECT CZMFrame::ClientFromWindow(const RECT& rcWindow) const
{
    return RECT{rcWindow.left + GetLeftInset(), rcWindow.top + m_nCaptionHeight, rcWindow.right - m_nSideMargin,
                rcWindow.bottom - m_nBottomMargin};
}

void CZMFrame::LayoutCaptionButtons(const RECT& rcWindow)
{
    // Only the width of rcWindow counts, so screen coordinates will do. At 400 wide, minimise lies
    // at (356, 8)-(372, 24) and close at (376, 8)-(392, 24).
    const int nWidth = rcWindow.right - rcWindow.left;
    const int y = (m_nCaptionHeight - kButtonSize) / 2;
    m_btnMin.m_rect = {nWidth - kMinimiseFromRight - kButtonSize, y, nWidth - kMinimiseFromRight, y + kButtonSize};
    m_btnClose.m_rect = {nWidth - kCloseFromRight - kButtonSize, y, nWidth - kCloseFromRight, y + kButtonSize};
}

void CZMFrame::InitFrame(HWND hWnd)
{
    RECT rcWindow = {};
    ::GetWindowRect(hWnd, &rcWindow);
    // The window owns the region from here on.
    const HRGN hRgn = ::CreateRoundRectRgn(0, 0, rcWindow.right - rcWindow.left, rcWindow.bottom - rcWindow.top,
                                           kCornerEllipse, kCornerEllipse);
    // When SetWindowRgn fails the region still belongs to the caller.
    if (hRgn != nullptr && !::SetWindowRgn(hWnd, hRgn, FALSE))
        ::DeleteObject(hRgn);

    const LONG lStyle = ::GetWindowLongW(hWnd, GWL_STYLE);
    const BOOL bMinimizeBox = (lStyle & WS_MINIMIZEBOX) != 0;
    // No system menu: the system's caption buttons are gone with it.
    ::SetWindowLongW(hWnd, GWL_STYLE, lStyle & ~WS_SYSMENU);

    m_btnMin.m_bVisible = bMinimizeBox;
    m_btnMin.m_nHitCode = HTMINBUTTON;
    // Clears what an earlier dialog on the same object may have left behind.
    m_btnMin.ModifyState(CZMCaptionButton::kHot | CZMCaptionButton::kPressed, 0);
    m_btnMin.m_crBk = m_crBk;
    m_btnClose.m_bVisible = TRUE;
    m_btnClose.m_nHitCode = HTCLOSE;
    m_btnClose.ModifyState(CZMCaptionButton::kHot | CZMCaptionButton::kPressed, 0);
    m_btnClose.m_crBk = m_crBk;
    m_bTracking = FALSE;
    LayoutCaptionButtons(rcWindow);

    // Comes after the region is set, because the shadow takes its shape from it. The next two
    // calls replace the default offset of 5 and size of 0; while the dialog is hidden they just
    // store the values.
    m_Shadow.Create(hWnd);
    m_Shadow.SetPosition(0, 0);
    m_Shadow.SetSize(kShadowSize);
}

LRESULT CZMFrame::OnNcCalcSize(HWND hWnd, WPARAM wParam, LPARAM lParam)
{
    // The first rectangle has the same place in both forms of lParam.
    RECT* pRect = reinterpret_cast<RECT*>(lParam);
    // Copied first, as DefWindowProcW overwrites the rectangle with its own idea of the client
    // area.
    const RECT rcWindow = *pRect;
    const LRESULT lResult = ::DefWindowProcW(hWnd, WM_NCCALCSIZE, wParam, lParam);
    // With wParam 0, or for a minimised window, the default result stands.
    if (!wParam || (::GetWindowLongW(hWnd, GWL_STYLE) & WS_MINIMIZE))
        return lResult;
    LayoutCaptionButtons(rcWindow);
    *pRect = ClientFromWindow(rcWindow);
    return lResult;
}

LRESULT CZMFrame::OnNcHitTest(HWND hWnd, LPARAM lParam)
{
    // Signed: points left of or above the primary monitor are negative.
    POINT pt = {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
    RECT rcWindow = {};
    ::GetWindowRect(hWnd, &rcWindow);
    if (!::PtInRect(&rcWindow, pt))
        return HTERROR;
    pt.x -= rcWindow.left;
    pt.y -= rcWindow.top;
    if (m_btnClose.HitTest(pt))
        return HTCLOSE;
    // A hidden minimise button fails this test, and its place drags the window like the rest of
    // the caption.
    if (m_btnMin.HitTest(pt))
        return HTMINBUTTON;
    // HTCLIENT is not returned even over the client area: the mouse there counts as being on the
    // caption, and default processing drags the window.
    return HTCAPTION;
}

BOOL CZMFrame::OnNcLButtonDown(HWND hWnd, WPARAM nHitTest)
{
    CZMCaptionButton* pButton = nHitTest == HTMINBUTTON ? &m_btnMin : nHitTest == HTCLOSE ? &m_btnClose : nullptr;
    if (pButton == nullptr)
        return FALSE;
    pButton->ModifyState(0, CZMCaptionButton::kPressed);
    WTL::CWindowDC dc(hWnd);
    pButton->Draw(dc);
    // TRUE keeps the press away from default processing, which would start button tracking of its
    // own.
    return TRUE;
}

BOOL CZMFrame::OnNcLButtonUp(HWND hWnd, WPARAM nHitTest)
{
    if (nHitTest == HTMINBUTTON) {
        // The pressed bit is still there if the mouse has stayed on the button since the press;
        // OnNcMouseMove and OnNcMouseLeave clear it otherwise. The command is posted, so this
        // handler has returned before it runs.
        if (m_btnMin.IsPressed())
            ::PostMessageW(hWnd, WM_SYSCOMMAND, SC_MINIMIZE, 0);
        return TRUE;
    }
    if (nHitTest == HTCLOSE) {
        if (m_btnClose.IsPressed())
            ::PostMessageW(hWnd, WM_SYSCOMMAND, SC_CLOSE, 0);
        return TRUE;
    }
    return FALSE;
}

void CZMFrame::ClearButtons()
{
    m_btnClose.ModifyState(CZMCaptionButton::kHot | CZMCaptionButton::kPressed, 0);
    m_btnMin.ModifyState(CZMCaptionButton::kHot | CZMCaptionButton::kPressed, 0);
}

void CZMFrame::DrawDirtyButtons(HWND hWnd)
{
    // Spares fetching a window DC on mouse moves that change nothing.
    if (!m_btnClose.IsDirty() && !m_btnMin.IsDirty())
        return;
    WTL::CWindowDC dc(hWnd);
    if (m_btnClose.IsDirty())
        m_btnClose.Draw(dc);
    if (m_btnMin.IsDirty())
        m_btnMin.Draw(dc);
}

BOOL CZMFrame::OnNcMouseMove(HWND hWnd, WPARAM nHitTest)
{
    const BOOL bOurs = nHitTest == HTMINBUTTON || nHitTest == HTCLOSE;
    if (nHitTest == HTMINBUTTON) {
        // Entering one button resets the other, as the mouse can jump between them without a move
        // over the caption.
        m_btnClose.ModifyState(CZMCaptionButton::kHot | CZMCaptionButton::kPressed, 0);
        m_btnMin.ModifyState(0, CZMCaptionButton::kHot);
    } else if (nHitTest == HTCLOSE) {
        m_btnClose.ModifyState(0, CZMCaptionButton::kHot);
        m_btnMin.ModifyState(CZMCaptionButton::kHot | CZMCaptionButton::kPressed, 0);
    } else {
        ClearButtons();
    }
    DrawDirtyButtons(hWnd);
    // A leave request is used up when it fires, so it is made once and OnNcMouseLeave clears the
    // flag for the next. TME_NONCLIENT is needed because the buttons lie outside the client area.
    if (bOurs && !m_bTracking) {
        m_bTracking = TRUE;
        TRACKMOUSEEVENT tme = {sizeof(TRACKMOUSEEVENT), TME_LEAVE | TME_NONCLIENT, hWnd, HOVER_DEFAULT};
        ::TrackMouseEvent(&tme);
    }
    return bOurs;
}

void CZMFrame::OnNcMouseLeave(HWND hWnd)
{
    ClearButtons();
    DrawDirtyButtons(hWnd);
    m_bTracking = FALSE;
}

void CZMFrame::OnEraseBkgnd(HWND hWnd, HDC hDC)
{
    RECT rcClient = {};
    ::GetClientRect(hWnd, &rcClient);
    WTL::CBrush brush(::CreateSolidBrush(m_crBk));
    ::FillRect(hDC, &rcClient, brush);
}

void CZMFrame::DrawFrame(HWND hWnd)
{
    WTL::CWindowDC dc(hWnd);
    if (dc.IsNull())
        return;
    RECT rcWindow = {};
    ::GetWindowRect(hWnd, &rcWindow);
    const int nWidth = rcWindow.right - rcWindow.left;
    const int nHeight = rcWindow.bottom - rcWindow.top;
    if (nWidth <= 0 || nHeight <= 0)
        return;
    // A window DC counts from the window's own corner, so the rectangle moves to (0, 0).
    rcWindow = {0, 0, nWidth, nHeight};
    // Clipped out so that the final BitBlt leaves the client area and its child controls alone.
    const RECT rcClient = ClientFromWindow(rcWindow);
    ::ExcludeClipRect(dc, rcClient.left, rcClient.top, rcClient.right, rcClient.bottom);

    WTL::CDC dcMem;
    dcMem.CreateCompatibleDC(dc);
    // Made from the window DC: a new memory DC holds a monochrome bitmap, and a buffer made from
    // it would be monochrome too.
    WTL::CBitmap bitmap(::CreateCompatibleBitmap(dc, nWidth, nHeight));
    if (dcMem.IsNull() || bitmap.IsNull())
        return;
    const HBITMAP hOldBitmap = dcMem.SelectBitmap(bitmap);

    WTL::CBrush brushFrame(::CreateSolidBrush(m_crFrame));
    ::FillRect(dcMem, &rcWindow, brushFrame);
    Gdiplus::Bitmap* pImage = m_FrameImage.GetBitmap();
    if (pImage != nullptr) {
        // The picture keeps its width but is stretched to the window's height. The Graphics object
        // ends with this block, before GDI draws the buttons into the same DC.
        Gdiplus::Graphics graphics(dcMem);
        graphics.SetSmoothingMode(Gdiplus::SmoothingModeHighQuality);
        graphics.DrawImage(pImage, 0, 0, static_cast<INT>(pImage->GetWidth()), nHeight);
    } else {
        // In a 400 wide window the title runs from x = 10 to 380, or from 28 when there is an
        // icon.
        RECT rcTitle = {m_nSideMargin, 0, nWidth - 2 * m_nSideMargin, m_nCaptionHeight};
        const HICON hIcon = reinterpret_cast<HICON>(::SendMessageW(hWnd, WM_GETICON, ICON_SMALL, 0));
        if (hIcon != nullptr) {
            ::DrawIconEx(dcMem, m_nSideMargin, (m_nCaptionHeight - kIconSize) / 2, hIcon, kIconSize, kIconSize, 0,
                         nullptr, DI_NORMAL);
            rcTitle.left += kTitleIconShift;
        }
        CString strTitle;
        ATL::CWindow(hWnd).GetWindowText(strTitle);
        if (!strTitle.IsEmpty()) {
            SKINGUI::CSelectedFont font(dcMem, reinterpret_cast<HFONT>(::SendMessageW(hWnd, WM_GETFONT, 0, 0)));
            ::SetBkMode(dcMem, TRANSPARENT);
            ::DrawTextW(dcMem, strTitle, strTitle.GetLength(), &rcTitle, DT_VCENTER | DT_SINGLELINE);
        }
    }
    // Drawn after the title, whose rectangle reaches under them (to 380, where minimise starts at
    // 356); a visible button's background covers the text there.
    m_btnMin.Draw(dcMem);
    m_btnClose.Draw(dcMem);

    ::BitBlt(dc, 0, 0, nWidth, nHeight, dcMem, 0, 0, SRCCOPY);
    dcMem.SelectBitmap(hOldBitmap);
}
