// The skin library's static, hyperlink and progress bar.
//
// CSkinStatic takes over a static of a dialog and shows its text as mark-up (vformatdrawer.h),
// wrapped onto lines, without a background once its owner sets the background colour
// VSP_NOCOLOR; a static holding a bitmap or an icon shows that picture instead. Links of its text
// are reported to the parent (VFM_LINKCLICKED with the link's name).
//
// CSkinHyperLink is the window library's hyperlink whose parent repaints the background under it
// after every change of its look.
//
// CSkinProgress draws a progress bar as two rounded rectangles (the trough and the bar) with an
// optional text centred over them. User-interface thread only.
#pragma once

#include "errorcheck/errorcheck.h"
#include "skingui/layoutdpi.h"
#include "skingui/paintdc.h"
#include "skingui/skinbutton.h"

#include <atlctrls.h>
#include <atlctrlx.h>
#include <atlgdi.h>
#include <atlstr.h>
#include <atlwin.h>

namespace SKINGUI {

template <class T, class TBase = CSkinWindow, class TWinTraits = ATL::CControlWinTraits>
class ATL_NO_VTABLE CSkinStaticT : public CSkinWindowImpl<T, WTL::CStaticT<TBase>, TWinTraits> {
    using Base = CSkinWindowImpl<T, WTL::CStaticT<TBase>, TWinTraits>;

public:
    static const int kMaxText = 1023;

    // Subclasses an existing static and, when that worked, runs Init.
    BOOL SubclassWindow(HWND hWnd)
    {
        if (!Base::SubclassWindow(hWnd))
            return FALSE;
        Init();
        return TRUE;
    }

    // A static with a bitmap or an icon shows that picture. Any other takes the parent's static
    // background and the window text colour, its client size as page size, its window text as
    // mark-up, and the parent as the window its links report to.
    void Init()
    {
        if (const auto hBitmap = reinterpret_cast<HBITMAP>(this->SendMessage(STM_GETIMAGE, IMAGE_BITMAP, 0))) {
            BITMAP bm = {};
            ::GetObjectW(hBitmap, sizeof(bm), &bm);
            const BOOL bRet = m_ImageList.Create(bm.bmWidth, bm.bmHeight, ILC_COLOR24 | ILC_MASK, 1, 1);
            ASSERT(bRet);
            if (bRet)
                m_ImageList.Add(hBitmap, m_crMask);
        } else if (const auto hIcon = reinterpret_cast<HICON>(this->SendMessage(STM_GETICON, 0, 0))) {
            ICONINFO info = {};
            if (::GetIconInfo(hIcon, &info)) {
                const BOOL bRet = m_ImageList.Create(static_cast<int>(info.xHotspot), static_cast<int>(info.yHotspot),
                                                     ILC_COLOR24 | ILC_MASK, 1, 1);
                ASSERT(bRet);
                if (bRet)
                    m_ImageList.AddIcon(hIcon);
                // GetIconInfo hands out copies of the icon's bitmaps.
                if (info.hbmMask != nullptr)
                    ::DeleteObject(info.hbmMask);
                if (info.hbmColor != nullptr)
                    ::DeleteObject(info.hbmColor);
            }
        }
        if (!m_ImageList.IsNull())
            return;

        m_crBk = ParentStaticColor();
        m_crText = ::GetSysColor(COLOR_WINDOWTEXT);
        RECT rc = {};
        this->GetClientRect(&rc);
        m_text.GetPage().SetPageSize(rc.right - rc.left, rc.bottom - rc.top);
        WCHAR szText[kMaxText + 1] = {};
        this->GetWindowText(szText, kMaxText + 1);
        m_text.SetText(szText);
        m_text.SetNotifyWindow(this->GetParent());
    }

    T& SetBkColor(COLORREF crBk)
    {
        m_crBk = crBk;
        return *static_cast<T*>(this);
    }
    T& SetTextColor(COLORREF crText)
    {
        m_crText = crText;
        return *static_cast<T*>(this);
    }
    // Replaces the mark-up (alignment word as VStreamPage's) and has the parent repaint under it.
    int SetText(LPCWSTR szMarkup, int nLeftOffset = 0, int nAlign = VSP_ALIGN_LEFT | VSP_ALIGN_VCENTER)
    {
        m_text.GetPage().SetAlign(nAlign);
        m_text.GetPage().SetLeftOffset(nLeftOffset);
        m_text.SetText(szMarkup);
        this->InvalidateInParent();
        return 1;
    }

    BEGIN_MSG_MAP(CSkinStaticT)
        MESSAGE_HANDLER(WM_CREATE, OnCreate)
        MESSAGE_HANDLER(WM_COMMAND, OnCommand)
        MESSAGE_HANDLER(WM_SETTEXT, OnSetText)
        MESSAGE_HANDLER(WM_SIZE, OnSize)
        MESSAGE_HANDLER(WM_ERASEBKGND, OnEraseBkgnd)
        MESSAGE_HANDLER(WM_NCHITTEST, OnNcHitTest)
        MESSAGE_HANDLER(WM_MOUSEMOVE, OnMouse)
        MESSAGE_HANDLER(WM_LBUTTONDOWN, OnMouse)
        MESSAGE_HANDLER(WM_LBUTTONUP, OnMouse)
        MESSAGE_HANDLER(WM_PAINT, OnPaint)
        MESSAGE_HANDLER(WM_PRINTCLIENT, OnPaint)
    END_MSG_MAP()

    COLORREF m_crMask = RGB(255, 0, 255);  // the transparent colour of a bitmap's image list
    COLORREF m_crBk = VSP_NOCOLOR;
    COLORREF m_crBorder = VSP_NOCOLOR;
    COLORREF m_crText = 0;
    WTL::CFont m_font;  // NULL: the parent's font
    VFormatControl<VStreamPage<0>> m_text;
    WTL::CImageListManaged m_ImageList;

protected:
    // The colour of the brush the parent gives statics (the dialog face colour when that fails).
    COLORREF ParentStaticColor()
    {
        WTL::CClientDC dc(this->m_hWnd);
        const auto hBrush = reinterpret_cast<HBRUSH>(::SendMessageW(this->GetParent(), WM_CTLCOLORSTATIC,
                                                                    reinterpret_cast<WPARAM>(static_cast<HDC>(dc)),
                                                                    reinterpret_cast<LPARAM>(this->m_hWnd)));
        LOGBRUSH lb = {};
        if (hBrush != nullptr && ::GetObjectW(hBrush, sizeof(lb), &lb) == sizeof(lb) && lb.lbStyle == BS_SOLID)
            return lb.lbColor;
        return ::GetSysColor(COLOR_BTNFACE);
    }

    LRESULT OnCreate(UINT, WPARAM, LPARAM, BOOL& bHandled)
    {
        Init();
        bHandled = FALSE;
        return 0;
    }
    LRESULT OnCommand(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL&)
    {
        return ::SendMessageW(this->GetParent(), uMsg, wParam, lParam);
    }
    LRESULT OnSetText(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL&)
    {
        m_text.SetText(reinterpret_cast<LPCWSTR>(lParam));
        this->InvalidateInParent();
        return this->DefWindowProc(uMsg, wParam, lParam);
    }
    // A dialog that fits its controls into its picture sizes them after they were subclassed: the
    // text is laid out again at the new size.
    LRESULT OnSize(UINT, WPARAM, LPARAM lParam, BOOL& bHandled)
    {
        if (m_ImageList.IsNull())
            m_text.GetPage().SetPageSize(LOWORD(lParam), HIWORD(lParam));
        bHandled = FALSE;
        return 0;
    }
    LRESULT OnEraseBkgnd(UINT, WPARAM, LPARAM, BOOL&) { return 1; }
    // A static is transparent to the mouse; one whose text holds a link takes it, so that the link
    // can be clicked.
    LRESULT OnNcHitTest(UINT, WPARAM, LPARAM, BOOL& bHandled)
    {
        for (const auto& style : m_text.GetPolicy().GetStyles()) {
            if (style.second.nFlags == VSTYLE_LINK)
                return HTCLIENT;
        }
        bHandled = FALSE;
        return 0;
    }
    LRESULT OnMouse(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL&)
    {
        const POINT pt = {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
        const HWND hWnd = this->m_hWnd;
        // A link click may make the parent destroy this control: nothing is touched after it.
        if (m_text.OnMouseMessage(uMsg, pt, wParam, lParam) == 3 && uMsg == WM_MOUSEMOVE && ::IsWindow(hWnd))
            this->InvalidateInParent();  // a link's underline came or went
        return 1;
    }
    LRESULT OnPaint(UINT, WPARAM wParam, LPARAM, BOOL&)
    {
        CWParamPaintDC dc(this->m_hWnd, wParam);
        DoPaint(dc);
        return 0;
    }

    void DoPaint(HDC hDC)
    {
        RECT rc = {};
        this->GetClientRect(&rc);
        if (!m_ImageList.IsNull()) {
            m_ImageList.Draw(hDC, 0, 0, 0, ILD_TRANSPARENT);
            return;
        }
        if (m_crBk != VSP_NOCOLOR) {
            ::SetBkColor(hDC, m_crBk);
            ::ExtTextOutW(hDC, 0, 0, ETO_OPAQUE, &rc, nullptr, 0, nullptr);
        }
        if (m_crBorder != VSP_NOCOLOR) {
            WTL::CBrush brush;
            brush.CreateSolidBrush(m_crBorder);
            ::FrameRect(hDC, &rc, brush);
        }
        const int nOldMode = ::SetBkMode(hDC, TRANSPARENT);
        CSelectedFont font(hDC, !m_font.IsNull() ? static_cast<HFONT>(m_font) : ParentLayoutFont(this->GetParent()));
        const COLORREF crOld = ::SetTextColor(hDC, m_crText);
        m_text.GetPage().Draw(hDC, rc);
        ::SetTextColor(hDC, crOld);
        ::SetBkMode(hDC, nOldMode);
    }
};

class CSkinStatic : public CSkinStaticT<CSkinStatic> {
};

class CSkinHyperLink : public WTL::CHyperLinkImpl<CSkinHyperLink, CSkinWindow> {
    using Base = WTL::CHyperLinkImpl<CSkinHyperLink, CSkinWindow>;

public:
    BEGIN_MSG_MAP(CSkinHyperLink)
        MESSAGE_HANDLER(WM_LBUTTONDOWN, OnInput)
        MESSAGE_HANDLER(WM_LBUTTONUP, OnInput)
        MESSAGE_HANDLER(WM_NCLBUTTONDBLCLK, OnInput)
        MESSAGE_HANDLER(WM_KEYDOWN, OnInput)
        MESSAGE_HANDLER(WM_KEYUP, OnInput)
        MESSAGE_HANDLER(WM_SETFOCUS, OnInput)
        MESSAGE_HANDLER(WM_KILLFOCUS, OnInput)
        MESSAGE_HANDLER(WM_MOUSEMOVE, OnMouseTrack)
        MESSAGE_HANDLER(WM_MOUSELEAVE, OnMouseTrack)
        CHAIN_MSG_MAP(Base)
    END_MSG_MAP()

private:
    // The static's own procedure (not for button presses), the parent's repaint, then the
    // hyperlink's handling.
    LRESULT OnInput(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL&);
    // As OnInput; the parent repaints when the hover changed (always after the mouse left).
    LRESULT OnMouseTrack(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL&);
    // The hyperlink's handling of the message, or lDefault when it has none.
    LRESULT HyperLinkHandling(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT lDefault);
};

class CSkinProgress : public ATL::CWindowImpl<CSkinProgress, WTL::CStaticT<ATL::CWindow>,
                                              ATL::CWinTraits<WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0>> {
public:
    static const COLORREF kBorder = RGB(114, 169, 191);
    static const COLORREF kBackground = RGB(229, 238, 245);
    static const COLORREF kBar = RGB(198, 222, 246);

    // Invalidates (with erasing) when the position changed or bForce is set.
    void SetPos(double dPos, BOOL bForce = FALSE);
    double GetPos() const { return m_dPos; }
    void SetColors(COLORREF crBorder, COLORREF crBackground, COLORREF crBar);
    // The text centred over the bar.
    void SetText(LPCWSTR szText);

    BEGIN_MSG_MAP(CSkinProgress)
        MESSAGE_HANDLER(WM_CREATE, OnCreate)
        MESSAGE_HANDLER(WM_ERASEBKGND, OnEraseBkgnd)
        MESSAGE_HANDLER(WM_PAINT, OnPaint)
    END_MSG_MAP()

private:
    LRESULT OnCreate(UINT, WPARAM, LPARAM, BOOL& bHandled);
    LRESULT OnEraseBkgnd(UINT, WPARAM, LPARAM, BOOL&) { return 0; }
    // Into the DC in wParam, or between BeginPaint and EndPaint when there is none.
    LRESULT OnPaint(UINT, WPARAM wParam, LPARAM, BOOL&);

    double m_dPos = 0.0;
    ATL::CStringW m_strText;
    COLORREF m_crBackground = kBackground;
    COLORREF m_crBar = kBar;
    COLORREF m_crBorder = kBorder;
};

}  // namespace SKINGUI

// The skin controls as the program's dialogs name them.
using SKINGUI::CSkinHyperLink;
using SKINGUI::CSkinProgress;
using SKINGUI::CSkinStatic;
using SKINGUI::CSkinStaticT;
