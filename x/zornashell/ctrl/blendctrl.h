// The program's GDI+ controls.
//
// WTL::Blend::CMsgTipCtrl: a small borderless popup that shows a short message in HTML-subset
// mark-up (CPPHtmlDrawer) in a tinted, framed box sized to its text plus a margin on every side.
// Links in the text show the link cursor (and their hover style) and act when clicked: they open
// their target or send the message given with SetCallbackHyperlink. Showing, moving and hiding the
// window are the owner's. GDI+ must run for the module (CGdiPlusStartup) while it paints.
// User-interface thread only.
#pragma once

#include "PPHtmlDrawer.h"

#include <atlstr.h>
#include <atlwin.h>

#include <windows.h>

#include <gdiplus.h>

namespace WTL {
namespace Blend {

class CMsgTipCtrl : public ATL::CWindowImpl<CMsgTipCtrl, ATL::CWindow, ATL::CWinTraits<WS_POPUP, WS_EX_TOOLWINDOW>> {
public:
    // The tip's class has no cursor of its own: the tip sets the arrow or the link cursor itself.
    static ATL::CWndClassInfo& GetWndClassInfo()
    {
        static ATL::CWndClassInfo wc = {
            {sizeof(WNDCLASSEX), 0, ATL::winimpl::StartWindowProc, 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr,
             nullptr, nullptr},
            nullptr, nullptr, nullptr, TRUE, 0, L""};
        return wc;
    }

    CMsgTipCtrl() = default;
    ~CMsgTipCtrl() override = default;

    // A popup tool window owned by hWndOwner (NULL when it cannot be made), sized to its text when
    // it has one.
    HWND Create(HWND hWndOwner);
    // Pixels around the text; takes effect at the next SetText. Returns 0.
    int SetMargin(int margin);
    void SetFrameColor(const Gdiplus::Color& color) { m_crFrame = color.GetValue(); }
    void SetBkColor(const Gdiplus::Color& color) { m_crBk = color.GetValue(); }
    void SetCallbackHyperlink(HWND hWnd, UINT uMsg, LPARAM lParam) { m_drawer.SetCallbackHyperlink(hWnd, uMsg, lParam); }
    void SetStyle(LPCWSTR szSelector, LPCWSTR szStyle) { m_drawer.SetSelectorStyle(szSelector, szStyle); }
    // Keeps the mark-up, sizes the window to it and redraws at once; the redraw's result (FALSE
    // without a window).
    BOOL SetText(LPCWSTR szMarkup);

    BEGIN_MSG_MAP(CMsgTipCtrl)
        MESSAGE_HANDLER(WM_PAINT, OnPaint)
        MESSAGE_HANDLER(WM_ERASEBKGND, OnEraseBkgnd)
        MESSAGE_HANDLER(WM_MOUSEMOVE, OnMouseMove)
        MESSAGE_HANDLER(WM_MOUSELEAVE, OnMouseLeave)
        MESSAGE_HANDLER(WM_LBUTTONDOWN, OnLButtonDown)
    END_MSG_MAP()

    HCURSOR m_hCursor = nullptr;
    int m_nMargin = 8;
    Gdiplus::ARGB m_crFrame = Gdiplus::Color::MakeARGB(255, 255, 100, 100);
    Gdiplus::ARGB m_crBk = Gdiplus::Color::MakeARGB(220, 255, 209, 209);
    CPPHtmlDrawer m_drawer;
    ATL::CStringW m_strText;

private:
    void SizeToText();
    // Into the DC in wParam, or between BeginPaint and EndPaint when there is none.
    LRESULT OnPaint(UINT, WPARAM wParam, LPARAM, BOOL&);
    LRESULT OnEraseBkgnd(UINT, WPARAM, LPARAM, BOOL&) { return 1; }
    LRESULT OnMouseMove(UINT, WPARAM, LPARAM lParam, BOOL& bHandled);
    LRESULT OnMouseLeave(UINT, WPARAM, LPARAM, BOOL& bHandled);
    LRESULT OnLButtonDown(UINT, WPARAM, LPARAM lParam, BOOL&);
};

}  // namespace Blend
}  // namespace WTL
