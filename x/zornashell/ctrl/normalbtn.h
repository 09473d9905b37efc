// CNormalBtn: the program's rounded, anti-aliased push button. It takes over a button of a dialog
// template (SubclassWindow) or is created (Create), draws itself with GDI+ in a normal, hot,
// pressed, focused or disabled look over its parent's background (CTransparentImpl), and reports
// a completed click to its parent like a standard button (WM_COMMAND, BN_CLICKED). A press that is
// released outside the button is no click. User-interface thread only.
#pragma once

#include "ctrl/transparentimpl.h"

#include <atlctrls.h>
#include <atlstr.h>
#include <atlwin.h>

#include <windows.h>

#include <gdiplus.h>

class CNormalBtn
    : public ATL::CWindowImpl<CNormalBtn, WTL::CButtonT<ATL::CWindow>,
                             ATL::CWinTraits<WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS>>,
      public CTransparentImpl<CNormalBtn> {
public:
    enum PaintState { kNormal = 0, kHot = 1, kPressed = 2 };

    CNormalBtn();

    // Takes over an existing button: owner-drawn from then on, its window text as caption.
    BOOL SubclassWindow(HWND hWnd);
    using CWindowImpl::Create;
    // A new button of the given control id, with no caption until SetText.
    HWND Create(HWND hWndParent, const RECT& rect, UINT nId);

    // Each stores its value and, when the window exists, redraws the button at once.
    void SetFont(HFONT hFont);
    void SetText(LPCWSTR szText);
    void SetBkColor(Gdiplus::ARGB crBk);

    // The caption's size in the caption font; the window must exist (else logged, 0 x 0).
    BOOL GetTextExtent(SIZE* pSize);
    SIZE GetTextExtent();

    void DoPaint(HDC hDC) override;

    BEGIN_MSG_MAP(CNormalBtn)
        MESSAGE_HANDLER(WM_CREATE, OnCreate)
        MESSAGE_HANDLER(WM_ERASEBKGND, OnEraseBkgnd)
        MESSAGE_HANDLER(WM_MOUSEMOVE, OnMouseMove)
        MESSAGE_HANDLER(WM_MOUSELEAVE, OnMouseLeave)
        MESSAGE_HANDLER(WM_LBUTTONDOWN, OnLButtonDown)
        MESSAGE_HANDLER(WM_LBUTTONUP, OnLButtonUp)
        MESSAGE_HANDLER(WM_SETCURSOR, OnSetCursor)
        MESSAGE_HANDLER(WM_ENABLE, OnInvalidate)
        MESSAGE_HANDLER(WM_SETFOCUS, OnSetFocus)
        CHAIN_MSG_MAP(CTransparentImpl<CNormalBtn>)
    END_MSG_MAP()

    int m_nPaintState = kNormal;
    BOOL m_bMouseDown = FALSE;
    BOOL m_bTracking = FALSE;
    Gdiplus::Color m_crText;
    Gdiplus::Color m_crDisabledText;
    CString m_strCaption;
    Gdiplus::REAL m_fRadius = 4.0f;
    HFONT m_hFont = nullptr;
    Gdiplus::Color m_crBorder;
    Gdiplus::Color m_crHotBorder;
    Gdiplus::Color m_crFace;
    Gdiplus::Color m_crDisabledFace;
    Gdiplus::Color m_crBk;

private:
    void Redraw();
    void ResetState();
    HFONT CaptionFont();

    LRESULT OnCreate(UINT, WPARAM, LPARAM, BOOL& bHandled);
    LRESULT OnEraseBkgnd(UINT, WPARAM, LPARAM, BOOL&) { return 1; }
    LRESULT OnMouseMove(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnMouseLeave(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnLButtonDown(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnLButtonUp(UINT, WPARAM, LPARAM lParam, BOOL&);
    LRESULT OnSetCursor(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnInvalidate(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnSetFocus(UINT, WPARAM, LPARAM, BOOL&);
};
