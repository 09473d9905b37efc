/*
 * Turns mouse messages into a state word (check, hover and pressed bits) and paints the button
 * from it. Init must run once the window is attached: it opens the theme, changes the style and
 * lays out the caption, which OnPaint and DrawItem later draw to the right of the glyph. Presses
 * and check changes invalidate the parent's area under the button, while hover changes redraw the
 * button at once. A release updates the check state through BM_SETCHECK before the parent gets its
 * WM_COMMAND.
 */
#include "skingui/skinbutton.h"

#include "errorcheck/errorcheck.h"
#include "skingui/layoutdpi.h"
#include "skingui/paintdc.h"

#include <vsstyle.h>

namespace SKINGUI {

namespace {

// The owner-draw button style that subclassing ORs into the style (its type bits are not cleared).
const DWORD kOwnerDrawBits = BS_OWNERDRAW;
const int kMaxCaption = 260;
const int kGlyphBox = 16;          // the glyph's rectangle at the left
const int kGlyphWidth = 20;        // the caption starts this far right without an image list
const int kGlyphImageSpacing = 4;  // past the image with one

}  // namespace

// The client rectangle goes through screen coordinates into the parent's: an 80 x 20 button whose
// client area starts at (10, 30) in the parent invalidates (10, 30)-(90, 50) there.
BOOL CSkinWindow::InvalidateInParent()
{
    const HWND hParent = ::GetParent(m_hWnd);
    if (hParent == nullptr)
        return 0;
    RECT rc = {};
    ::GetClientRect(m_hWnd, &rc);
    ::MapWindowPoints(m_hWnd, HWND_DESKTOP, reinterpret_cast<POINT*>(&rc), 2);
    ::MapWindowPoints(HWND_DESKTOP, hParent, reinterpret_cast<POINT*>(&rc), 2);
    return ::InvalidateRect(hParent, &rc, TRUE);
}

BOOL CSkinButton::SubclassWindow(HWND hWnd)
{
    if (!CSkinWindowImpl::SubclassWindow(hWnd))
        return FALSE;
    // An existing window gets no WM_CREATE after it is subclassed, so OnCreate will not run Init
    // for it.
    Init();
    return TRUE;
}

void CSkinButton::Init()
{
    SetThemeClassList(L"Button");
    OpenThemeData();
    SetWindowLong(GWL_STYLE, static_cast<LONG>(GetStyle() | kOwnerDrawBits));
    WCHAR szCaption[kMaxCaption + 1] = {};
    GetWindowText(szCaption, kMaxCaption + 1);
    // Comes after the style change because SetText takes the glyph width from the current style.
    SetText(szCaption, VSP_ALIGN_CENTER | VSP_ALIGN_VCENTER, 0);
}

int CSkinButton::SetText(LPCWSTR szMarkup, int nAlign, int nLeftOffset)
{
    RECT rc = {};
    GetClientRect(&rc);
    VStreamPage<1>& page = m_text.GetPage();
    page.SetPageSize(rc.right - rc.left - GetGlyphWidth(), rc.bottom - rc.top);
    page.SetAlign(nAlign);
    page.SetLeftOffset(nLeftOffset);
    m_text.SetText(szMarkup);
    return 1;
}

// Reads the live style, so the answer changes with Init: BS_AUTOCHECKBOX (3) OR-ed with
// BS_OWNERDRAW (0x0B) gives 0x0B, which matches neither type here.
BOOL CSkinButton::IsCheckBox() const
{
    const DWORD dwType = GetStyle() & BS_TYPEMASK;
    return dwType == BS_CHECKBOX || dwType == BS_AUTOCHECKBOX;
}

BOOL CSkinButton::IsRadioButton() const
{
    const DWORD dwType = GetStyle() & BS_TYPEMASK;
    return dwType == BS_RADIOBUTTON || dwType == BS_AUTORADIOBUTTON;
}

// The layout in SetText and both drawing methods use this one width, so the caption is drawn in
// the space it was laid out for.
int CSkinButton::GetGlyphWidth() const
{
    if (!IsCheckBox() && !IsRadioButton())
        return 0;
    if (m_ImageList.IsNull())
        return kGlyphWidth;
    int cx = 0, cy = 0;
    m_ImageList.GetIconSize(cx, cy);
    return cx + kGlyphImageSpacing;
}

LRESULT CSkinButton::OnCreate(UINT, WPARAM, LPARAM, BOOL& bHandled)
{
    Init();
    bHandled = FALSE;
    return 0;
}

LRESULT CSkinButton::OnDestroy(UINT, WPARAM, LPARAM, BOOL& bHandled)
{
    if (!m_ImageList.IsNull())
        m_ImageList.Destroy();
    bHandled = FALSE;
    return 0;
}

LRESULT CSkinButton::OnSetCheck(UINT, WPARAM wParam, LPARAM, BOOL&)
{
    // Only the low four bits are replaced, so hover and pressed survive: 0x51 with BST_UNCHECKED
    // becomes 0x50.
    m_dwState = (m_dwState & ~static_cast<DWORD>(STATE_CHECK)) | (wParam & STATE_CHECK);
    const HWND hwndParent = GetParent();
    ASSERT(hwndParent);
    // Only a checking message starts the walk; the BST_UNCHECKED it sends to the others starts
    // none, so skinned buttons do not call each other in circles.
    if (wParam == BST_CHECKED && hwndParent != nullptr) {
        // The rest of the group loses its check. The walk stops where it began or at the first
        // button it met: a hidden or disabled button is never returned by the walk, which would
        // otherwise go round for ever.
        HWND hFirst = nullptr;
        for (HWND hItem = ::GetNextDlgGroupItem(hwndParent, m_hWnd, FALSE);
             hItem != nullptr && hItem != m_hWnd && hItem != hFirst;
             hItem = ::GetNextDlgGroupItem(hwndParent, hItem, FALSE)) {
            if (hFirst == nullptr)
                hFirst = hItem;
            ::SendMessageW(hItem, BM_SETCHECK, BST_UNCHECKED, 0);
        }
    }
    if ((m_dwState & STATE_CHECK) == 0)
        InvalidateInParent();
    return 1;
}

LRESULT CSkinButton::OnGetCheck(UINT, WPARAM, LPARAM, BOOL&) { return m_dwState & STATE_CHECK; }

LRESULT CSkinButton::OnPaint(UINT, WPARAM wParam, LPARAM, BOOL&)
{
    CWParamPaintDC dc(m_hWnd, wParam);
    const int nOldMode = ::SetBkMode(dc, TRANSPARENT);
    CSelectedFont font(dc, ParentLayoutFont(GetParent()));

    RECT rc = {};
    GetClientRect(&rc);
    const BOOL bRadio = IsRadioButton();
    if (IsCheckBox() || bRadio) {
        RECT rcGlyph = rc;
        rcGlyph.right = rc.left + kGlyphBox;
        // Theme states run 1 normal, 2 hot, 3 pressed, and the checked ones lie four higher.
        // Pressed wins over hover; a checked button under the mouse gets 2 + 4 = 6.
        int nState = (m_dwState & STATE_PRESSED) ? 3 : (m_dwState & STATE_HOVER) ? 2 : 1;
        if (m_dwState & STATE_CHECK)
            nState += 4;
        if (IsThemeNull()) {
            UINT uFlags = bRadio ? DFCS_BUTTONRADIO : DFCS_BUTTONCHECK;
            if (nState == 3)
                uFlags |= DFCS_PUSHED;
            if (nState > 4)
                uFlags |= DFCS_CHECKED;
            ::DrawFrameControl(dc, &rcGlyph, DFC_BUTTON, uFlags);
        } else {
            DrawThemeBackground(dc, bRadio ? BP_RADIOBUTTON : BP_CHECKBOX, nState, &rcGlyph);
        }
    }
    rc.left += GetGlyphWidth();
    m_text.GetPage().Draw(dc, rc);
    ::SetBkMode(dc, nOldMode);
    return 0;
}

void CSkinButton::DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct)
{
    const HDC hDC = lpDrawItemStruct->hDC;
    RECT rc = lpDrawItemStruct->rcItem;
    if ((IsCheckBox() || IsRadioButton()) && !m_ImageList.IsNull()) {
        int cx = 0, cy = 0;
        m_ImageList.GetIconSize(cx, cy);
        // Images 0 and 1 are unchecked without and with hover, 3 and 4 the same when checked; 2
        // and 5 are not drawn here.
        const int nImage = ((m_dwState & STATE_CHECK) == BST_CHECKED ? 3 : 0) + ((m_dwState & STATE_HOVER) ? 1 : 0);
        m_ImageList.Draw(hDC, nImage, 0, rc.top + (rc.bottom - rc.top - cy) / 2, ILD_TRANSPARENT);
    }
    rc.left += GetGlyphWidth();
    const int nOldMode = ::SetBkMode(hDC, TRANSPARENT);
    m_text.GetPage().Draw(hDC, rc);
    ::SetBkMode(hDC, nOldMode);
}

LRESULT CSkinButton::OnLButtonDown(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL&)
{
    const LRESULT lRes = DefWindowProc(uMsg, wParam, lParam);
    m_dwState |= STATE_PRESSED;
    InvalidateInParent();
    return lRes;
}

LRESULT CSkinButton::OnLButtonUp(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL&)
{
    // The button's own procedure releases the mouse; unpushed first, it sends no click of its own
    // (the parent hears one click, below).
    SendMessage(BM_SETSTATE, FALSE, 0);
    const LRESULT lRes = DefWindowProc(uMsg, wParam, lParam);
    // Read after the button's own procedure has run and kept in a local, because the bit is
    // cleared next but still decides below whether the parent is told.
    const bool bPressed = (m_dwState & STATE_PRESSED) != 0;
    if (bPressed) {
        m_dwState &= ~static_cast<DWORD>(STATE_PRESSED);
        InvalidateInParent();
    }
    // The check state changes before the parent hears of the click, so that its handler reads the
    // new state; the handler may destroy the button, which is not touched afterwards.
    if (IsCheckBox())
        SendMessage(BM_SETCHECK, SendMessage(BM_GETCHECK, 0, 0) == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED, 0);
    else
        SendMessage(BM_SETCHECK, BST_CHECKED, 0);
    if (bPressed) {
        // The handle is copied and the arguments are worked out before the send; afterwards only
        // the local lRes is used, which stays valid if the handler destroyed the button.
        // Notification code 0 is BN_CLICKED.
        const HWND hWnd = m_hWnd;
        ::SendMessageW(::GetParent(hWnd), WM_COMMAND, MAKEWPARAM(::GetDlgCtrlID(hWnd), 0),
                       reinterpret_cast<LPARAM>(hWnd));
    }
    return lRes;
}

// RDW_UPDATENOW paints before the call returns instead of waiting for the message queue to run
// dry.
void CSkinButton::RedrawNow() { RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW); }

LRESULT CSkinButton::OnMouseMove(UINT, WPARAM, LPARAM, BOOL& bHandled)
{
    if ((m_dwState & STATE_HOVER) == 0) {
        m_dwState |= STATE_HOVER;
        RedrawNow();
        // TME_LEAVE delivers a single WM_MOUSELEAVE and then lapses, so it is requested on each
        // entry; the hover bit keeps further moves from asking again.
        TRACKMOUSEEVENT tme = {sizeof(tme), TME_LEAVE, m_hWnd, 0};
        ::TrackMouseEvent(&tme);
    }
    bHandled = FALSE;
    return 0;
}

LRESULT CSkinButton::OnMouseLeave(UINT, WPARAM, LPARAM, BOOL& bHandled)
{
    if (m_dwState & STATE_HOVER) {
        // Clearing the bit lets the next mouse move count as a new entry, which redraws and asks
        // for leave tracking again.
        m_dwState &= ~static_cast<DWORD>(STATE_HOVER);
        RedrawNow();
    }
    bHandled = FALSE;
    return 0;
}

}  // namespace SKINGUI
