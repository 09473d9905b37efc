// CHyperLinkImpl and CHyperLink: a text link drawn in the link colour that opens its target in the
// user's browser when clicked, or, in command-button mode, sends WM_COMMAND to its parent instead
// (with HLINK_NOTIFYBUTTON followed by an NM_CLICK notification, for parents that listen for that).
//
// A link is created as a window of its own class (Create) or takes over an existing control,
// usually a static of a dialog template (SubclassWindow; SS_NOTIFY is added so that the static
// sees the mouse). Until told otherwise it shows its label, else its target, else the window text
// it had when it was set up.
//
// Drawing: the background as a static's (the brush the parent answers to WM_CTLCOLORSTATIC, in
// the text colour that the parent chose); the text on one line from the top-left corner, the part
// outside the link in the normal font and the text colour, the link in the link font and the link
// colour (m_clrLink), or the visited colour (m_clrVisited) once it has been clicked. Without a
// font of its own (SetLinkFont) the link font is made from the normal font: bold with
// HLINK_USETAGSBOLD, underlined unless HLINK_NOTUNDERLINED; with HLINK_UNDERLINEHOVER the link is
// drawn underlined only while the mouse is over it, and in the normal font otherwise. The normal
// font is m_hFontNormal (WM_SETFONT sets it), else the parent's font. The colours are blue and
// purple until set; a colour still unset when the link is set up takes the user's browser colour
// (the Internet Explorer settings) where there is one.
//
// Its tooltip (m_tip, unless HLINK_NOTOOLTIP) shows the tooltip text, else the target, over the
// link.
#pragma once

#include "atldef.h"
#include "atlbase.h"
#include "atlctrls.h"
#include "atlgdi.h"
#include "atlstr.h"
#include "atlwin.h"

#include <shellapi.h>

#include <cwchar>

// Extended styles (SetHyperLinkExtendedStyle).
#define HLINK_UNDERLINED 0x00000000
#define HLINK_NOTUNDERLINED 0x00000001
#define HLINK_UNDERLINEHOVER 0x00000002
#define HLINK_COMMANDBUTTON 0x00000004  // a click sends WM_COMMAND (BN_CLICKED) to the parent
#define HLINK_NOTIFYBUTTON 0x00000008   // with HLINK_COMMANDBUTTON: an NM_CLICK notification too
#define HLINK_USETAGS 0x00000010        // only the part of the label inside <a>...</a> is the link
#define HLINK_USETAGSBOLD 0x00000030    // the same, and the link is bold
#define HLINK_NOTOOLTIP 0x00000040

namespace WTL {

template <class T, class TBase = ATL::CWindow, class TWinTraits = ATL::CControlWinTraits>
class ATL_NO_VTABLE CHyperLinkImpl : public ATL::CWindowImpl<T, TBase, TWinTraits> {
public:
    static constexpr COLORREF kDefaultLink = RGB(0, 0, 255);
    static constexpr COLORREF kDefaultVisited = RGB(128, 0, 128);

    COLORREF m_clrLink = kDefaultLink;
    COLORREF m_clrVisited = kDefaultVisited;
    HFONT m_hFontNormal = NULL;  // not owned
    CToolTipCtrl m_tip;
    DWORD m_dwExtendedStyle;
    bool m_bVisited = false;
    bool m_bHover = false;  // the mouse is over the link

    explicit CHyperLinkImpl(DWORD dwExtendedStyle = HLINK_UNDERLINED) : m_dwExtendedStyle(dwExtendedStyle) {}

    DWORD GetHyperLinkExtendedStyle() const { return m_dwExtendedStyle; }
    // dwMask 0 sets every style; otherwise only the masked ones change. Returns the old styles.
    DWORD SetHyperLinkExtendedStyle(DWORD dwExtendedStyle, DWORD dwMask = 0)
    {
        const DWORD dwOld = m_dwExtendedStyle;
        m_dwExtendedStyle = dwMask == 0 ? dwExtendedStyle : ((dwOld & ~dwMask) | (dwExtendedStyle & dwMask));
        Refresh();
        return dwOld;
    }

    // The getters copy at most nLength - 1 characters; false when the text does not fit.
    bool GetLabel(LPTSTR lpstrBuffer, int nLength) const { return CopyOut(m_strLabel, lpstrBuffer, nLength); }
    bool GetLabel(ATL::CString& strLabel) const { return CopyOut(m_strLabel, strLabel); }
    bool SetLabel(LPCTSTR lpstrLabel) { return SetText(m_strLabel, lpstrLabel); }
    bool GetHyperLink(LPTSTR lpstrBuffer, int nLength) const { return CopyOut(m_strHyperLink, lpstrBuffer, nLength); }
    bool GetHyperLink(ATL::CString& strHyperLink) const { return CopyOut(m_strHyperLink, strHyperLink); }
    bool SetHyperLink(LPCTSTR lpstrLink) { return SetText(m_strHyperLink, lpstrLink); }
    bool GetToolTipText(LPTSTR lpstrBuffer, int nLength) const { return CopyOut(m_strToolTip, lpstrBuffer, nLength); }
    bool SetToolTipText(LPCTSTR lpstrToolTipText) { return SetText(m_strToolTip, lpstrToolTipText); }

    // NULL: made from the normal font. The link does not own the font.
    HFONT GetLinkFont() const { return m_hFontLink; }
    void SetLinkFont(HFONT hFont)
    {
        m_hFontLink = hFont;
        Refresh();
    }

    // The size that shows the whole text (the link as its widest form); false without a window.
    bool GetIdealSize(SIZE& size) const
    {
        size = SIZE();
        if (!::IsWindow(this->m_hWnd))
            return false;
        size = const_cast<CHyperLinkImpl*>(this)->MeasureLayout(true).size;
        return true;
    }
    bool GetIdealSize(int& cx, int& cy) const
    {
        SIZE size = {};
        const bool bRet = GetIdealSize(size);
        cx = static_cast<int>(size.cx);
        cy = static_cast<int>(size.cy);
        return bRet;
    }
    int GetIdealHeight() const
    {
        int cx = 0, cy = 0;
        return GetIdealSize(cx, cy) ? cy : 0;
    }

    BOOL SubclassWindow(HWND hWnd)
    {
        if (!Base::SubclassWindow(hWnd))
            return FALSE;
        Init();
        return TRUE;
    }

    // What a click does: in command-button mode WM_COMMAND (BN_CLICKED) to the parent; otherwise
    // the target is opened by the shell. Either marks the link visited; false when nothing
    // happened (no target, or the shell could not open it).
    bool Navigate()
    {
        HWND hWnd = this->m_hWnd;
        if ((m_dwExtendedStyle & HLINK_COMMANDBUTTON) != 0) {
            MarkVisited();
            // The parent may destroy the link, even this object, while it handles the command:
            // nothing of the object is touched afterwards.
            const int nId = ::GetDlgCtrlID(hWnd);
            const HWND hParent = ::GetParent(hWnd);
            const bool bNotify = (m_dwExtendedStyle & HLINK_NOTIFYBUTTON) != 0;
            ::SendMessage(hParent, WM_COMMAND, MAKEWPARAM(nId, BN_CLICKED), reinterpret_cast<LPARAM>(hWnd));
            if (bNotify && ::IsWindow(hParent)) {
                NMHDR nmh = {hWnd, static_cast<UINT_PTR>(nId), static_cast<UINT>(NM_CLICK)};
                ::SendMessage(hParent, WM_NOTIFY, static_cast<WPARAM>(nId), reinterpret_cast<LPARAM>(&nmh));
            }
            return true;
        }
        if (m_strHyperLink.IsEmpty())
            return false;
        const auto result = reinterpret_cast<INT_PTR>(
            ::ShellExecuteW(NULL, L"open", m_strHyperLink, NULL, NULL, SW_SHOWNORMAL));
        if (result <= 32)
            return false;
        MarkVisited();
        return true;
    }

    BEGIN_MSG_MAP(CHyperLinkImpl)
        MESSAGE_HANDLER(WM_CREATE, OnCreate)
        MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
        MESSAGE_RANGE_HANDLER(WM_MOUSEFIRST, WM_MOUSELAST, OnMouseMessage)
        MESSAGE_HANDLER(WM_ERASEBKGND, OnEraseBackground)
        MESSAGE_HANDLER(WM_PAINT, OnPaint)
        MESSAGE_HANDLER(WM_PRINTCLIENT, OnPaint)
        MESSAGE_HANDLER(WM_SETFOCUS, OnFocus)
        MESSAGE_HANDLER(WM_KILLFOCUS, OnFocus)
        MESSAGE_HANDLER(WM_MOUSEMOVE, OnMouseMove)
        MESSAGE_HANDLER(WM_MOUSELEAVE, OnMouseLeave)
        MESSAGE_HANDLER(WM_LBUTTONDOWN, OnLButtonDown)
        MESSAGE_HANDLER(WM_LBUTTONUP, OnLButtonUp)
        MESSAGE_HANDLER(WM_CHAR, OnChar)
        MESSAGE_HANDLER(WM_GETDLGCODE, OnGetDlgCode)
        MESSAGE_HANDLER(WM_SETCURSOR, OnSetCursor)
        MESSAGE_HANDLER(WM_SETFONT, OnSetFont)
        MESSAGE_HANDLER(WM_GETFONT, OnGetFont)
    END_MSG_MAP()

    LRESULT OnCreate(UINT, WPARAM, LPARAM, BOOL& bHandled)
    {
        Init();
        bHandled = FALSE;
        return 0;
    }
    LRESULT OnDestroy(UINT, WPARAM, LPARAM, BOOL& bHandled)
    {
        if (m_tip.IsWindow())
            m_tip.DestroyWindow();
        m_tip.m_hWnd = NULL;
        m_bToolAdded = false;
        bHandled = FALSE;
        return 0;
    }
    // Every mouse message reaches the tooltip; the message goes on.
    LRESULT OnMouseMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled)
    {
        if (m_tip.IsWindow()) {
            MSG msg = {this->m_hWnd, uMsg, wParam, lParam, static_cast<DWORD>(::GetMessageTime()), {}};
            const DWORD dwPos = ::GetMessagePos();
            msg.pt.x = static_cast<short>(LOWORD(dwPos));
            msg.pt.y = static_cast<short>(HIWORD(dwPos));
            m_tip.RelayEvent(&msg);
        }
        bHandled = FALSE;
        return 1;
    }
    LRESULT OnEraseBackground(UINT, WPARAM, LPARAM, BOOL&) { return 1; }
    LRESULT OnPaint(UINT, WPARAM wParam, LPARAM, BOOL&)
    {
        if (wParam != 0) {
            DoPaint(reinterpret_cast<HDC>(wParam));
        } else {
            CPaintDC dc(this->m_hWnd);
            DoPaint(dc);
        }
        return 0;
    }
    LRESULT OnFocus(UINT, WPARAM, LPARAM, BOOL&)
    {
        this->Invalidate();
        return 0;
    }
    LRESULT OnMouseMove(UINT, WPARAM, LPARAM lParam, BOOL&)
    {
        const POINT pt = {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
        SetHover(::PtInRect(&m_rcLink, pt) != FALSE);
        return 0;
    }
    LRESULT OnMouseLeave(UINT, WPARAM, LPARAM, BOOL&)
    {
        m_bTracking = false;
        SetHover(false);
        return 0;
    }
    LRESULT OnLButtonDown(UINT, WPARAM, LPARAM lParam, BOOL&)
    {
        const POINT pt = {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
        if (::PtInRect(&m_rcLink, pt)) {
            this->SetFocus();
            this->SetCapture();
        }
        return 0;
    }
    LRESULT OnLButtonUp(UINT, WPARAM, LPARAM lParam, BOOL&)
    {
        if (::GetCapture() != this->m_hWnd)
            return 0;
        ::ReleaseCapture();
        const POINT pt = {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
        if (::PtInRect(&m_rcLink, pt))
            static_cast<T*>(this)->Navigate();
        return 0;
    }
    LRESULT OnChar(UINT, WPARAM wParam, LPARAM, BOOL& bHandled)
    {
        if (wParam == VK_RETURN || wParam == VK_SPACE)
            static_cast<T*>(this)->Navigate();
        else
            bHandled = FALSE;
        return 0;
    }
    LRESULT OnGetDlgCode(UINT, WPARAM, LPARAM, BOOL&) { return DLGC_WANTCHARS; }
    LRESULT OnSetCursor(UINT, WPARAM, LPARAM, BOOL& bHandled)
    {
        POINT pt = {};
        ::GetCursorPos(&pt);
        this->ScreenToClient(&pt);
        if (::PtInRect(&m_rcLink, pt)) {
            ::SetCursor(::LoadCursor(NULL, IDC_HAND));
            return TRUE;
        }
        bHandled = FALSE;
        return FALSE;
    }
    LRESULT OnSetFont(UINT, WPARAM wParam, LPARAM lParam, BOOL&)
    {
        m_hFontNormal = reinterpret_cast<HFONT>(wParam);
        SetLinkRect(MeasureLayout(false).rcLink);
        if (LOWORD(lParam))
            this->Invalidate();
        return 0;
    }
    LRESULT OnGetFont(UINT, WPARAM, LPARAM, BOOL&) { return reinterpret_cast<LRESULT>(m_hFontNormal); }

    void DoPaint(HDC hDC)
    {
        RECT rcClient = {};
        this->GetClientRect(&rcClient);
        CDCHandle dc(hDC);
        auto hBrush = reinterpret_cast<HBRUSH>(::SendMessage(this->GetParent(), WM_CTLCOLORSTATIC,
                                                             reinterpret_cast<WPARAM>(hDC),
                                                             reinterpret_cast<LPARAM>(this->m_hWnd)));
        if (hBrush != NULL)
            dc.FillRect(&rcClient, hBrush);
        const Layout layout = MeasureLayout(false);
        SetLinkRect(layout.rcLink);  // the fonts may have been changed directly
        const int nOldMode = dc.SetBkMode(TRANSPARENT);
        const HFONT hFontOld = dc.SelectFont(layout.hFontNormal);
        int x = 0;
        x += DrawPart(dc, x, layout.left, layout.hFontNormal, CLR_INVALID);
        x += DrawPart(dc, x, layout.link, layout.hFontLink, m_bVisited ? m_clrVisited : m_clrLink);
        DrawPart(dc, x, layout.right, layout.hFontNormal, CLR_INVALID);
        if (::GetFocus() == this->m_hWnd && !::IsRectEmpty(&m_rcLink))
            dc.DrawFocusRect(&m_rcLink);
        dc.SelectFont(hFontOld);
        dc.SetBkMode(nOldMode);
    }

protected:
    using Base = ATL::CWindowImpl<T, TBase, TWinTraits>;

    // The text split at the link, and where things go.
    struct Part {
        LPCWSTR psz = L"";
        int cch = 0;
    };
    struct Layout {
        Part left, link, right;
        HFONT hFontNormal = NULL;
        HFONT hFontLink = NULL;
        RECT rcLink = {};
        SIZE size = {};
    };

    void Init()
    {
        // A static sees the mouse only with SS_NOTIFY (it is transparent to hit tests otherwise).
        WCHAR szClass[8] = {};
        if (::GetClassNameW(this->m_hWnd, szClass, 8) && ::lstrcmpiW(szClass, L"static") == 0)
            this->ModifyStyle(0, SS_NOTIFY);
        if (m_hFontNormal == NULL)  // the font the control had (a dialog gives its statics the dialog's)
            m_hFontNormal = reinterpret_cast<HFONT>(this->DefWindowProc(WM_GETFONT, 0, 0));
        if (m_strLabel.IsEmpty() && m_strHyperLink.IsEmpty())
            this->GetWindowText(m_strLabel);
        ReadBrowserColors();
        Refresh();
    }

    // After any change of text, font or style: the link's place, the tooltip and the picture.
    void Refresh()
    {
        if (!::IsWindow(this->m_hWnd))
            return;
        m_rcLink = MeasureLayout(false).rcLink;
        UpdateToolTip();
        this->Invalidate();
    }

    // The link moved: its tool goes with it.
    void SetLinkRect(const RECT& rcLink)
    {
        if (::EqualRect(&rcLink, &m_rcLink))
            return;
        m_rcLink = rcLink;
        if (m_bToolAdded)
            m_tip.SetToolRect(this->m_hWnd, kToolId, &m_rcLink);
    }

    void UpdateToolTip()
    {
        if ((m_dwExtendedStyle & HLINK_NOTOOLTIP) != 0) {
            if (m_tip.IsWindow())
                m_tip.DestroyWindow();
            m_tip.m_hWnd = NULL;
            m_bToolAdded = false;
            return;
        }
        if (!m_tip.IsWindow()) {
            m_bToolAdded = false;
            if (m_tip.Create(this->m_hWnd) == NULL)
                return;
        }
        const ATL::CString& strText = !m_strToolTip.IsEmpty() ? m_strToolTip : m_strHyperLink;
        if (strText.IsEmpty()) {
            if (m_bToolAdded)
                m_tip.DelTool(this->m_hWnd, kToolId);
            m_bToolAdded = false;
            return;
        }
        if (m_bToolAdded) {
            m_tip.UpdateTipText(strText, this->m_hWnd, kToolId);
            m_tip.SetToolRect(this->m_hWnd, kToolId, &m_rcLink);
        } else {
            m_bToolAdded = m_tip.AddTool(this->m_hWnd, strText, &m_rcLink, kToolId) != FALSE;
        }
        m_tip.Activate(TRUE);
    }

    void MarkVisited()
    {
        m_bVisited = true;
        this->Invalidate();
    }

    void SetHover(bool bHover)
    {
        if (bHover && !m_bTracking) {
            TRACKMOUSEEVENT tme = {sizeof(tme), TME_LEAVE, this->m_hWnd, 0};
            m_bTracking = ::TrackMouseEvent(&tme) != FALSE;
        }
        if (bHover == m_bHover)
            return;
        m_bHover = bHover;
        if ((m_dwExtendedStyle & HLINK_UNDERLINEHOVER) != 0)
            this->Invalidate();
    }

    // The normal font, and the link font in the hover state given (the widest form for bIdeal).
    Layout MeasureLayout(bool bIdeal)
    {
        Layout layout;
        const ATL::CString& strText = !m_strLabel.IsEmpty() ? m_strLabel : m_strHyperLink;
        SplitText(strText, layout);
        layout.hFontNormal = NormalFont();
        layout.hFontLink = LinkFont(m_bHover);
        CClientDC dcClient(this->m_hWnd);
        CDCHandle dc(dcClient);
        const HFONT hFontOld = dc.SelectFont(layout.hFontNormal);
        SIZE szLeft = Extent(dc, layout.left, layout.hFontNormal);
        SIZE szLink = Extent(dc, layout.link, layout.hFontLink);
        if (bIdeal) {
            const SIZE szOther = Extent(dc, layout.link, LinkFont(!m_bHover));
            szLink.cx = szOther.cx > szLink.cx ? szOther.cx : szLink.cx;
            szLink.cy = szOther.cy > szLink.cy ? szOther.cy : szLink.cy;
        }
        const SIZE szRight = Extent(dc, layout.right, layout.hFontNormal);
        dc.SelectFont(hFontOld);
        layout.rcLink = {szLeft.cx, 0, szLeft.cx + szLink.cx, szLink.cy};
        layout.size.cx = szLeft.cx + szLink.cx + szRight.cx;
        layout.size.cy = szLeft.cy;
        if (szLink.cy > layout.size.cy)
            layout.size.cy = szLink.cy;
        if (szRight.cy > layout.size.cy)
            layout.size.cy = szRight.cy;
        return layout;
    }

    void SplitText(const ATL::CString& strText, Layout& layout) const
    {
        LPCWSTR psz = strText.GetString();
        const int cch = strText.GetLength();
        layout.link = {psz, cch};
        if ((m_dwExtendedStyle & HLINK_USETAGS) == 0)
            return;
        const int nOpen = FindTag(psz, cch, 0, L"<a>");
        if (nOpen < 0)
            return;
        const int nLink = nOpen + 3;
        int nClose = FindTag(psz, cch, nLink, L"</a>");
        const int nRight = nClose < 0 ? cch : nClose + 4;
        if (nClose < 0)
            nClose = cch;
        layout.left = {psz, nOpen};
        layout.link = {psz + nLink, nClose - nLink};
        layout.right = {psz + nRight, cch - nRight};
    }

    static int FindTag(LPCWSTR psz, int cch, int nStart, LPCWSTR pszTag)
    {
        const int cchTag = static_cast<int>(std::wcslen(pszTag));
        for (int i = nStart; i + cchTag <= cch; ++i) {
            if (::_wcsnicmp(psz + i, pszTag, static_cast<size_t>(cchTag)) == 0)
                return i;
        }
        return -1;
    }

    static SIZE Extent(CDCHandle dc, const Part& part, HFONT hFont)
    {
        SIZE size = {};
        const HFONT hFontOld = dc.SelectFont(hFont);
        if (part.cch > 0) {
            dc.GetTextExtent(part.psz, part.cch, &size);
        } else {
            TEXTMETRICW tm = {};
            dc.GetTextMetrics(&tm);
            size.cy = tm.tmHeight;
        }
        dc.SelectFont(hFontOld);
        return size;
    }

    // Draws a part at x on the top edge (clrText CLR_INVALID: the DC's text colour); its width.
    static int DrawPart(CDCHandle dc, int x, const Part& part, HFONT hFont, COLORREF clrText)
    {
        if (part.cch <= 0)
            return 0;
        const HFONT hFontOld = dc.SelectFont(hFont);
        const COLORREF clrOld = clrText != CLR_INVALID ? dc.SetTextColor(clrText) : CLR_INVALID;
        SIZE size = {};
        dc.GetTextExtent(part.psz, part.cch, &size);
        dc.TextOut(x, 0, part.psz, part.cch);
        if (clrOld != CLR_INVALID)
            dc.SetTextColor(clrOld);
        dc.SelectFont(hFontOld);
        return static_cast<int>(size.cx);
    }

    HFONT NormalFont() const
    {
        if (m_hFontNormal != NULL)
            return m_hFontNormal;
        auto hFont = reinterpret_cast<HFONT>(::SendMessage(::GetParent(this->m_hWnd), WM_GETFONT, 0, 0));
        return hFont != NULL ? hFont : static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT));
    }

    // The font of the link text with the mouse over it or not.
    HFONT LinkFont(bool bHover)
    {
        const bool bHoverStyle = (m_dwExtendedStyle & HLINK_UNDERLINEHOVER) != 0;
        if (m_hFontLink != NULL)
            return bHoverStyle && !bHover ? NormalFont() : m_hFontLink;
        const bool bBold = (m_dwExtendedStyle & HLINK_USETAGSBOLD) == HLINK_USETAGSBOLD;
        const bool bUnderline = (m_dwExtendedStyle & HLINK_NOTUNDERLINED) == 0 && (!bHoverStyle || bHover);
        return m_madeFonts[bUnderline ? 1 : 0].Get(NormalFont(), bBold, bUnderline);
    }

    // A link font made from the normal font, made again when the normal font or the style changes.
    class CMadeFont {
    public:
        HFONT Get(HFONT hFontFrom, bool bBold, bool bUnderline)
        {
            if (m_font.IsNull() || hFontFrom != m_hFontFrom || bBold != m_bBold) {
                LOGFONTW lf = {};
                if (::GetObjectW(hFontFrom, sizeof(lf), &lf) != static_cast<int>(sizeof(lf)))
                    return hFontFrom;
                if (bBold)
                    lf.lfWeight = FW_BOLD;
                lf.lfUnderline = bUnderline ? TRUE : FALSE;
                m_font.CreateFontIndirect(&lf);
                m_hFontFrom = hFontFrom;
                m_bBold = bBold;
            }
            return !m_font.IsNull() ? static_cast<HFONT>(m_font) : hFontFrom;
        }

    private:
        CFont m_font;
        HFONT m_hFontFrom = NULL;
        bool m_bBold = false;
    };

    // The user's browser colours ("Anchor Color", "Anchor Color Visited": "r,g,b") where set, for
    // the colours that the program has not set.
    void ReadBrowserColors()
    {
        ATL::CRegKey key;
        if (key.Open(HKEY_CURRENT_USER, L"Software\\Microsoft\\Internet Explorer\\Settings", KEY_READ) != ERROR_SUCCESS)
            return;
        if (m_clrLink == kDefaultLink)
            ReadColor(key, L"Anchor Color", m_clrLink);
        if (m_clrVisited == kDefaultVisited)
            ReadColor(key, L"Anchor Color Visited", m_clrVisited);
    }
    static void ReadColor(ATL::CRegKey& key, LPCWSTR pszName, COLORREF& clr)
    {
        WCHAR szValue[16] = {};
        ULONG cch = 16;
        if (key.QueryStringValue(pszName, szValue, &cch) != ERROR_SUCCESS)
            return;
        unsigned r = 0, g = 0, b = 0;
        WCHAR chEnd = 0;
        if (::swscanf(szValue, L"%u,%u,%u%lc", &r, &g, &b, &chEnd) == 3 && r < 256 && g < 256 && b < 256)
            clr = RGB(r, g, b);
    }

    bool SetText(ATL::CString& strMember, LPCTSTR lpstrText)
    {
        strMember = lpstrText != NULL ? lpstrText : L"";
        Refresh();
        return true;
    }
    static bool CopyOut(const ATL::CString& str, ATL::CString& strOut)
    {
        strOut = str;
        return true;
    }
    static bool CopyOut(const ATL::CString& str, LPTSTR lpstrBuffer, int nLength)
    {
        if (lpstrBuffer == NULL || nLength <= str.GetLength())
            return false;
        std::wmemcpy(lpstrBuffer, str.GetString(), static_cast<size_t>(str.GetLength()) + 1);
        return true;
    }

    static constexpr UINT_PTR kToolId = 1;

    ATL::CString m_strLabel;
    ATL::CString m_strHyperLink;
    ATL::CString m_strToolTip;
    HFONT m_hFontLink = NULL;
    CMadeFont m_madeFonts[2];  // without and with underline
    RECT m_rcLink = {};
    bool m_bToolAdded = false;
    bool m_bTracking = false;
};

class CHyperLink : public CHyperLinkImpl<CHyperLink> {
public:
    DECLARE_WND_CLASS(NULL)
};

} // namespace WTL
