// The title tip of a list: a borderless top-most popup that shows one line of text (its window
// text) in the list's tip colours, framed with a gradient (themed look) or flat, and passes the
// mouse clicks it receives on to the list as if they had been made on the list itself.
//
// The list owns one, made anew with its settings and hidden at its presses, scrolls and moves off
// the rows. Everything runs on the list window's thread.
#pragma once

#include <atlbase.h>
#include <atlctrls.h>
#include <atlgdi.h>
#include <atlstr.h>
#include <atlwin.h>

#include <windows.h>

class CTitleTip
    : public ATL::CWindowImpl<CTitleTip, ATL::CWindow,
                              ATL::CWinTraits<WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0>> {
public:
    DECLARE_WND_CLASS_EX(L"TitleTip", CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS | CS_SAVEBITS, COLOR_WINDOW)

    CTitleTip() = default;
    ~CTitleTip() override;
    CTitleTip(const CTitleTip&) = delete;
    CTitleTip& operator=(const CTitleTip&) = delete;

    // The hidden popup owned by the list, its tool tip and its font; FALSE when one of them cannot
    // be made.
    BOOL Create(HWND hWndParent, BOOL bGradientLook);
    // Lets go of the mouse and hides the window (when there is one).
    void Hide();

    // Whether the theme library can be loaded (asked once per process).
    static BOOL IsThemeLibraryPresent();

    BOOL IsGradientLook() const { return m_bGradientLook && IsThemeLibraryPresent(); }
    COLORREF GetBackgroundColour() const { return m_crBackground; }
    COLORREF GetTextColour() const { return m_crText; }

    BEGIN_MSG_MAP(CTitleTip)
        MESSAGE_HANDLER(WM_ERASEBKGND, OnEraseBkgnd)
        MESSAGE_HANDLER(WM_PAINT, OnPaint)
        MESSAGE_RANGE_HANDLER(WM_MOUSEFIRST, 0x020D, OnMouseRange)
        MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
    END_MSG_MAP()

    LRESULT OnEraseBkgnd(UINT, WPARAM, LPARAM, BOOL&) { return 1; }
    // A DC in wParam is painted instead of the window's.
    LRESULT OnPaint(UINT, WPARAM wParam, LPARAM, BOOL&);
    LRESULT OnMouseRange(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
    LRESULT OnDestroy(UINT, WPARAM, LPARAM, BOOL& bHandled);

    static constexpr COLORREF kOuterFrame = RGB(220, 220, 220);
    static constexpr COLORREF kInnerFrame = RGB(245, 245, 245);
    static constexpr COLORREF kGradientTop = RGB(250, 250, 250);
    static constexpr COLORREF kGradientBottom = RGB(235, 235, 235);

private:
    void Draw(HDC hDC);

    HWND m_hWndParent = NULL;
    BOOL m_bGradientLook = TRUE;
    COLORREF m_crBackground = 0;
    COLORREF m_crText = 0;
    WTL::CFont m_fntTip;
    WTL::CToolTipCtrl m_wndToolTip;
};
