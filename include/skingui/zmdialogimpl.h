// CZMDialogImpl: the program's own flat frame for a dialog, in place of the system's.
//
// A light grey caption strip with the small icon and title (or a picture, such as a wizard banner,
// down the left side), thin grey margins, rounded corners, two drawn caption buttons (minimise and
// close) that light up under the mouse, a drop shadow (CWndShadow) and a client background of the
// same grey. Every point of the dialog's own surface outside the caption buttons (the client
// background included, child controls not) drags the window.
//
// T derives from CDialogImpl<T> and CZMDialogImpl<T> and chains this map after its own entries
// (CHAIN_MSG_MAP(CZMDialogImpl<T>)). T's WM_INITDIALOG handler leaves the message unhandled so that
// the frame's runs after it; it may load the frame picture and size the window there, since the
// rounded region is cut from the size the window has then. Without a picture the caption shows the
// small icon (WM_GETICON), the window text and the dialog font (WM_GETFONT) that T supplies.
//
// The frame is repainted through an off-screen buffer with the client area clipped out, and a
// caption button only when its state changed. User-interface thread only.
#pragma once

#include "skingui/gdiplusbitmap.h"
#include "skingui/wndshadow.h"

#include <atlgdi.h>
#include <atlwin.h>

#include <windows.h>

#ifndef WM_NCMOUSELEAVE
#define WM_NCMOUSELEAVE 0x02A2
#endif

// One drawn caption button, in window coordinates (origin at the window's top-left corner).
class CZMCaptionButton {
public:
    static constexpr UINT kHot = 0x200;
    static constexpr UINT kPressed = 0x4;

    virtual ~CZMCaptionButton() = default;

    // New state = (state & ~uRemove) | uAdd; TRUE (and dirty) when it changed.
    BOOL ModifyState(UINT uRemove, UINT uAdd);
    BOOL IsHot() const { return (m_uState & kHot) != 0; }
    BOOL IsPressed() const { return (m_uState & kPressed) != 0; }
    BOOL IsDirty() const { return m_bDirty; }
    BOOL HitTest(POINT pt) const { return m_bVisible && ::PtInRect(&m_rect, pt); }

    // Nothing while invisible; otherwise the glyph over the background colour. Clears the dirty flag.
    virtual void Draw(HDC hDC);

    BOOL m_bDirty = TRUE;
    RECT m_rect = {};
    int m_nHitCode = HTCLOSE;
    UINT m_uState = 0;
    BOOL m_bVisible = TRUE;
    COLORREF m_crBk = RGB(247, 247, 247);
};

// The frame's drawing and layout, shared by every CZMDialogImpl<T>.
class CZMFrame {
public:
    static constexpr int kCaptionHeight = 32;
    static constexpr int kSideMargin = 10;
    static constexpr int kBottomMargin = 10;
    static constexpr int kShadowSize = 8;
    static constexpr int kButtonSize = 16;

    CZMFrame();

    // Frame picture width, or the side margin without one.
    int GetLeftInset() const;
    // The client rectangle for a window rectangle (any origin): the window less the four insets.
    RECT ClientFromWindow(const RECT& rcWindow) const;
    // Caption buttons of a window W wide: minimise at (W - 44, y), close at (W - 24, y), 16 x 16,
    // y = (caption height - 16) / 2.
    void LayoutCaptionButtons(const RECT& rcWindow);

    void InitFrame(HWND hWnd);
    LRESULT OnNcCalcSize(HWND hWnd, WPARAM wParam, LPARAM lParam);
    LRESULT OnNcHitTest(HWND hWnd, LPARAM lParam);
    // Hit codes HTMINBUTTON and HTCLOSE are the frame's; FALSE for any other (default processing).
    BOOL OnNcLButtonDown(HWND hWnd, WPARAM nHitTest);
    BOOL OnNcLButtonUp(HWND hWnd, WPARAM nHitTest);
    BOOL OnNcMouseMove(HWND hWnd, WPARAM nHitTest);
    void OnNcMouseLeave(HWND hWnd);
    void OnEraseBkgnd(HWND hWnd, HDC hDC);
    void DrawFrame(HWND hWnd);

    BOOL m_bTracking = FALSE;
    CGdiPlusBitmapResource m_FrameImage;
    COLORREF m_crFrame = RGB(247, 247, 247);
    COLORREF m_crBk = RGB(247, 247, 247);
    CZMCaptionButton m_btnClose;
    CZMCaptionButton m_btnMin;
    CWndShadow m_Shadow;
    int m_nCaptionHeight = kCaptionHeight;
    int m_nSideMargin = kSideMargin;
    int m_nBottomMargin = kBottomMargin;

private:
    void DrawDirtyButtons(HWND hWnd);
    void ClearButtons();
};

template <class T>
class CZMDialogImpl : public CZMFrame {
public:
    // Loads the frame picture; redraws the frame when the dialog exists. The load's result.
    BOOL SetFrameImage(UINT nId, LPCWSTR pszType, HMODULE hModule = nullptr)
    {
        const BOOL bRet = m_FrameImage.Load(nId, pszType, hModule);
        const HWND hWnd = static_cast<T*>(this)->m_hWnd;
        if (::IsWindow(hWnd))
            DrawFrame(hWnd);
        return bRet;
    }

    BEGIN_MSG_MAP(CZMDialogImpl)
        MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
        MESSAGE_HANDLER(WM_NCDESTROY, OnNcDestroy)
        MESSAGE_HANDLER(WM_NCCALCSIZE, OnNcCalcSizeMsg)
        MESSAGE_HANDLER(WM_NCACTIVATE, OnNcActivate)
        MESSAGE_HANDLER(WM_NCPAINT, OnNcPaint)
        MESSAGE_HANDLER(WM_NCHITTEST, OnNcHitTestMsg)
        MESSAGE_HANDLER(WM_NCLBUTTONDOWN, OnNcLButtonDownMsg)
        MESSAGE_HANDLER(WM_NCLBUTTONUP, OnNcLButtonUpMsg)
        MESSAGE_HANDLER(WM_NCMOUSEMOVE, OnNcMouseMoveMsg)
        MESSAGE_HANDLER(WM_NCMOUSELEAVE, OnNcMouseLeaveMsg)
        MESSAGE_HANDLER(WM_ERASEBKGND, OnEraseBkgndMsg)
    END_MSG_MAP()

private:
    HWND Wnd() const { return static_cast<const T*>(this)->m_hWnd; }

    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL& bHandled)
    {
        InitFrame(Wnd());
        bHandled = FALSE;
        return 0;
    }
    LRESULT OnNcDestroy(UINT, WPARAM, LPARAM, BOOL& bHandled)
    {
        m_FrameImage.Empty();
        bHandled = FALSE;
        return 0;
    }
    LRESULT OnNcCalcSizeMsg(UINT, WPARAM wParam, LPARAM lParam, BOOL&) { return OnNcCalcSize(Wnd(), wParam, lParam); }
    LRESULT OnNcActivate(UINT, WPARAM, LPARAM, BOOL&)
    {
        DrawFrame(Wnd());
        return TRUE;
    }
    LRESULT OnNcPaint(UINT, WPARAM, LPARAM, BOOL&)
    {
        DrawFrame(Wnd());
        return 0;
    }
    LRESULT OnNcHitTestMsg(UINT, WPARAM, LPARAM lParam, BOOL&) { return OnNcHitTest(Wnd(), lParam); }
    LRESULT OnNcLButtonDownMsg(UINT, WPARAM wParam, LPARAM, BOOL& bHandled)
    {
        bHandled = OnNcLButtonDown(Wnd(), wParam);
        return 0;
    }
    LRESULT OnNcLButtonUpMsg(UINT, WPARAM wParam, LPARAM, BOOL& bHandled)
    {
        bHandled = OnNcLButtonUp(Wnd(), wParam);
        return 0;
    }
    LRESULT OnNcMouseMoveMsg(UINT, WPARAM wParam, LPARAM, BOOL& bHandled)
    {
        bHandled = OnNcMouseMove(Wnd(), wParam);
        return 0;
    }
    LRESULT OnNcMouseLeaveMsg(UINT, WPARAM, LPARAM, BOOL&)
    {
        OnNcMouseLeave(Wnd());
        return 0;
    }
    LRESULT OnEraseBkgndMsg(UINT, WPARAM wParam, LPARAM, BOOL&)
    {
        OnEraseBkgnd(Wnd(), reinterpret_cast<HDC>(wParam));
        return 1;
    }
};
