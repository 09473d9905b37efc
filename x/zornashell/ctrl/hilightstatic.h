// CHilightStatic: a dialog's static turned into a clickable option panel: a rounded, lightly
// filled rectangle that lights up while the mouse is over it (state 1) and stays filled in a second
// colour while it is the selected option (state 2, set only by its owner). A click sends the dialog
// WM_COMMAND with the panel's command id (-1: nothing). The controls lying on it (a radio button
// and its texts) keep working as the dialog's own: their command and colour messages are passed on
// to the dialog. Outside the rounded shape the parent's background shows. User-interface thread only.
#pragma once

#include "ctrl/transparentimpl.h"

#include <atlwin.h>

#include <windows.h>

#include <gdiplus.h>

class CHilightStatic
    : public ATL::CWindowImpl<CHilightStatic, ATL::CWindow,
                             ATL::CWinTraits<WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN>>,
      public CTransparentImpl<CHilightStatic> {
public:
    enum State { kNone = 0, kHot = 1, kSelected = 2 };

    // Takes over a static of a dialog template, then Init.
    BOOL SubclassWindow(HWND hWnd);
    // Enabled, not a group start, and notifying (the style is written as is, no frame change).
    void Init();
    void SetCommandId(int nId) { m_nCommandId = nId; }
    void SetSelectedColor(Gdiplus::ARGB cr) { m_crSelected = cr; }
    void SetHotColor(Gdiplus::ARGB cr) { m_crHot = cr; }
    void SetState(int nState);
    int GetState() const { return m_nState; }
    virtual void Redraw();

    void DoPaint(HDC hDC) override;

    BEGIN_MSG_MAP(CHilightStatic)
        MESSAGE_HANDLER(WM_CREATE, OnCreate)
        MESSAGE_HANDLER(WM_COMMAND, OnForward)
        MESSAGE_HANDLER(WM_LBUTTONUP, OnLButtonUp)
        MESSAGE_HANDLER(WM_MOUSEMOVE, OnMouseMove)
        MESSAGE_HANDLER(WM_MOUSELEAVE, OnMouseLeave)
        MESSAGE_HANDLER(WM_ERASEBKGND, OnEraseBkgnd)
        MESSAGE_RANGE_HANDLER(WM_CTLCOLORMSGBOX, WM_CTLCOLORSTATIC, OnForward)
        CHAIN_MSG_MAP(CTransparentImpl<CHilightStatic>)
    END_MSG_MAP()

    Gdiplus::ARGB m_crSelected = Gdiplus::Color::MakeARGB(255, 220, 242, 253);
    Gdiplus::ARGB m_crHot = Gdiplus::Color::MakeARGB(200, 241, 250, 255);
    int m_nCommandId = -1;
    BOOL m_bTracking = FALSE;
    int m_nState = kNone;

private:
    LRESULT OnCreate(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnForward(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL&);
    LRESULT OnLButtonUp(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnMouseMove(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnMouseLeave(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnEraseBkgnd(UINT, WPARAM, LPARAM, BOOL&) { return 1; }
};
