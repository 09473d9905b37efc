/*
 * Puts a message and up to two text links into the balloon frame, whose base class calls back here
 * to paint, measure and lay out the content. Texts are stored first and may be set before any
 * window exists; creating the window then builds the link controls from the stored labels.
 * Measuring, drawing and link layout share the body font, so a font or text change affects all
 * three. A click on a link ends the balloon through CloseBalloon with that link's number.
 */
#include "balloon/commonballoon.h"

namespace {

// Around the message inside the content, and between the message and the link area.
constexpr int kTextMargin = 8;
constexpr int kLinkGap = 16;      // below the message, and above and below a link's text
constexpr int kLinkSpacing = 16;  // between link 1 and link 2
// The links stand this far from the right and bottom edges, and this far apart.
constexpr int kLinkRight = 6;
constexpr int kLinkBottom = 6;
constexpr int kLinkPad = 2;

}  // namespace

CBalloon::CBalloon() = default;

CBalloon::~CBalloon()
{
    // The window goes while the link members and this class's overrides still exist, because its
    // WM_DESTROY handler uses them.
    if (CWindow::IsWindow())
        DestroyWindow();
}

CString CBalloon::LinkText(const WTL::CHyperLink& link)
{
    CString strText;
    link.GetLabel(strText);
    return strText;
}

// Does nothing until the link's window exists; OnCreate calls it again for labels set earlier.
// SW_SHOWNA keeps the focus where it is.
void CBalloon::ShowLink(WTL::CHyperLink& link)
{
    if (link.IsWindow())
        link.ShowWindow(LinkText(link).IsEmpty() ? SW_HIDE : SW_SHOWNA);
}

void CBalloon::SetLinkFonts(HFONT hFont)
{
    for (WTL::CHyperLink* pLink : {&m_link1, &m_link2}) {
        if (pLink->IsWindow())
            pLink->SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(hFont), FALSE);
        // Set even without a link window, so the hyperlink object already has the font when its
        // window is created.
        pLink->SetLinkFont(hFont);
    }
}

void CBalloon::SetTexts(LPCWSTR szMessage, LPCWSTR szSecondLink, LPCWSTR szFirstLink)
{
    m_strMessage = szMessage ? szMessage : L"";
    m_link2.SetLabel(szSecondLink ? szSecondLink : L"");
    m_link1.SetLabel(szFirstLink ? szFirstLink : L"");
    ShowLink(m_link1);
    ShowLink(m_link2);
    // A hidden window is laid out when it shows.
    if (CWindow::IsWindow() && IsWindowVisible()) {
        UpdateLayout();
        RECT rc = {};
        GetContentRect(&rc);
        InvalidateRect(&rc, FALSE);
    }
}

// Title and texts are stored before the window is created or shown, so the first layout already
// measures the new message. A window that is already visible would get no new show event, hence
// the direct call to BeginShowing.
int CBalloon::ShowBalloon(HWND hParent, LPCWSTR szTitle, LPCWSTR szMessage, LPCWSTR szSecondLink,
                          LPCWSTR szFirstLink)
{
    SetTitle(szTitle);
    SetTexts(szMessage, szSecondLink, szFirstLink);
    if (CWindow::IsWindow() && IsWindowVisible())
        BeginShowing();  // the new request starts its own showing
    else if (CWindow::IsWindow())
        ShowWindow(SW_SHOWNA);
    else
        Create(hParent, CRect(0, 0, m_nWidth, 50), nullptr, WS_VISIBLE | WS_CLIPCHILDREN,
               WS_EX_TOPMOST | WS_EX_TOOLWINDOW);
    return 1;
}

LRESULT CBalloon::OnCreate(UINT, WPARAM, LPARAM, BOOL&)
{
    CBalloonImpl<CBalloon>::OnCreate();
    // Loaded without LR_SHARED, so this window owns the icon and OnDestroy must destroy it.
    m_hIcon = static_cast<HICON>(::LoadImageW(ATL::_AtlBaseModule.GetResourceInstance(), MAKEINTRESOURCEW(kIconId),
                                              IMAGE_ICON, ::GetSystemMetrics(SM_CXSMICON),
                                              ::GetSystemMetrics(SM_CYSMICON), 0));
    for (WTL::CHyperLink* pLink : {&m_link1, &m_link2}) {
        pLink->SetHyperLinkExtendedStyle(HLINK_COMMANDBUTTON);
        pLink->Create(m_hWnd, CRect(0, 0, 0, 0), nullptr, WS_CHILD, 0, pLink == &m_link1 ? kLink1Id : kLink2Id);
        // The link was created without WS_VISIBLE and appears only here, if it has a label.
        ShowLink(*pLink);
    }
    // WM_SETFONT may have come before the links existed; this hands them the font it stored.
    if (m_hBodyFont)
        SetLinkFonts(m_hBodyFont);
    return 0;
}

LRESULT CBalloon::OnDestroy(UINT, WPARAM, LPARAM, BOOL& bHandled)
{
    if (m_hIcon) {
        ::DestroyIcon(m_hIcon);
        m_hIcon = nullptr;
    }
    for (WTL::CHyperLink* pLink : {&m_link1, &m_link2}) {
        if (pLink->IsWindow())
            pLink->DestroyWindow();
    }
    // Lets the message travel on to the CBalloonImpl message map, which does its own part of the
    // teardown.
    bHandled = FALSE;
    return 0;
}

LRESULT CBalloon::OnSetFont(UINT, WPARAM wParam, LPARAM lParam, BOOL&)
{
    // Only the handle is kept and nothing here deletes it, so the font must outlive its use by the
    // balloon.
    m_hBodyFont = reinterpret_cast<HFONT>(wParam);
    SetLinkFonts(m_hBodyFont);
    if (lParam)
        Invalidate(TRUE);
    return 0;
}

LRESULT CBalloon::OnCtlColorStatic(UINT, WPARAM wParam, LPARAM lParam, BOOL&)
{
    // The links draw on white.
    RECT rc = {};
    ::GetClientRect(reinterpret_cast<HWND>(lParam), &rc);
    ::FillRect(reinterpret_cast<HDC>(wParam), &rc, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
    // The background is already painted above, so the control gets a brush that paints nothing
    // over it.
    return reinterpret_cast<LRESULT>(::GetStockObject(NULL_BRUSH));
}

LRESULT CBalloon::OnLink(WORD, WORD wID, HWND, BOOL&)
{
    // Goes through the virtual CloseBalloon, so a derived class's override sees link clicks too.
    CloseBalloon(wID == kLink1Id ? 1 : 2);
    return 0;
}

void CBalloon::DrawBackground(HDC hDC)
{
    RECT rc = {};
    if (GetContentRect(&rc))
        ::FillRect(hDC, &rc, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
}

void CBalloon::DrawContent(HDC hDC)
{
    RECT rc = {};
    if (!GetContentRect(&rc))
        return;
    ::InflateRect(&rc, -kTextMargin, -kTextMargin);
    // Null when no body font was set; the DC's own font is then used and there is nothing to
    // restore.
    HGDIOBJ hOldFont = m_hBodyFont ? ::SelectObject(hDC, m_hBodyFont) : nullptr;
    const int nOldMode = ::SetBkMode(hDC, TRANSPARENT);
    ::DrawTextW(hDC, m_strMessage, m_strMessage.GetLength(), &rc, DT_WORDBREAK);
    ::SetBkMode(hDC, nOldMode);
    if (hOldFont)
        ::SelectObject(hDC, hOldFont);
}

// Measures one unwrapped line. The font selected here must be the one the links draw with, or
// their windows would cut the text. Returns a zero size when there is no DC.
SIZE CBalloon::MeasureText(const CString& strText)
{
    SIZE size = {};
    HDC hDC = ::GetDC(m_hWnd);
    if (!hDC)
        return size;
    HGDIOBJ hOldFont = m_hBodyFont ? ::SelectObject(hDC, m_hBodyFont) : nullptr;
    ::GetTextExtentPoint32W(hDC, strText, strText.GetLength(), &size);
    if (hOldFont)
        ::SelectObject(hDC, hOldFont);
    ::ReleaseDC(m_hWnd, hDC);
    return size;
}

// Places the links from the right edge leftwards, in client coordinates. With cx = 200, a link 2
// that is 40 wide spans 152 to 192; x then drops from 194 to 138, so link 1 ends at 136, 16 pixels
// before link 2. Without link 2, link 1 takes the right-hand place.
void CBalloon::LayoutControls(int cx, int cy)
{
    const CString strLink1 = LinkText(m_link1);
    const CString strLink2 = LinkText(m_link2);
    if (strLink1.IsEmpty() && strLink2.IsEmpty())
        return;
    int x = cx - kLinkRight;
    if (!strLink2.IsEmpty()) {
        const SIZE size = MeasureText(strLink2);
        m_link2.SetWindowPos(nullptr, x - size.cx - kLinkPad, cy - size.cy - kLinkBottom, size.cx, size.cy,
                             SWP_NOZORDER | SWP_NOACTIVATE);
        x -= size.cx + kLinkSpacing;
    }
    if (!strLink1.IsEmpty()) {
        const SIZE size = MeasureText(strLink1);
        m_link1.SetWindowPos(nullptr, x - size.cx - kLinkPad, cy - size.cy - kLinkBottom, size.cx, size.cy,
                             SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

void CBalloon::Popup()
{
    CBalloonImpl<CBalloon>::Popup();
}

void CBalloon::GetContentSize(SIZE* pSize)
{
    RECT rc = {};
    GetContentRect(&rc);
    MeasureContent(rc.right - rc.left, pSize);
}

void CBalloon::MeasureContent(int nContentWidth, SIZE* pSize)
{
    pSize->cx = nContentWidth;
    // The same wrapping width as in DrawContent, which insets the content by kTextMargin on both
    // sides; a different width here could break the lines differently and give a wrong height.
    RECT rcText = {kTextMargin, 0, nContentWidth - kTextMargin, 0};
    HDC hDC = ::GetDC(m_hWnd);
    if (hDC) {
        HGDIOBJ hOldFont = m_hBodyFont ? ::SelectObject(hDC, m_hBodyFont) : nullptr;
        ::DrawTextW(hDC, m_strMessage, m_strMessage.GetLength(), &rcText, DT_CALCRECT | DT_WORDBREAK);
        if (hOldFont)
            ::SelectObject(hDC, hOldFont);
        ::ReleaseDC(m_hWnd, hDC);
    }
    // The 16 pixels cover the 8-pixel margins DrawContent leaves above and below the message. A
    // message 26 high with links 13 high gives 26 + 16 + 29 = 71.
    pSize->cy = (rcText.bottom - rcText.top) + kLinkGap + GetLinkAreaHeight();
}

// Both links stand on one row, so the height of one is enough: link 2 if it has a text, else link
// 1. Without links the area takes no space.
int CBalloon::GetLinkAreaHeight()
{
    const CString strLink2 = LinkText(m_link2);
    const CString strLink = strLink2.IsEmpty() ? LinkText(m_link1) : strLink2;
    if (strLink.IsEmpty())
        return 0;
    return MeasureText(strLink).cy + kLinkGap;
}

void CBalloon::CloseBalloon(int nResult)
{
    CBalloonImpl<CBalloon>::CloseBalloon(nResult);
}
