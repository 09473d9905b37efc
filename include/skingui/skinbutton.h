// The skin library's window base and its mark-up button.
//
// SKINGUI::CSkinWindow replaces the plain window wrapper as the base of the skin controls: after a
// change of their look they invalidate their rectangle in the parent (InvalidateInParent), so that
// the parent repaints the background they show through.
//
// SKINGUI::CSkinButton takes over a button of a dialog (SubclassWindow) and draws it without any
// background: no face, frame or focus rectangle, only a check or radio glyph where the button is
// one, and its caption as one line of mark-up (vformatdrawer.h), centred. Subclassing makes it
// owner-drawn by OR-ing BS_OWNERDRAW into its style, so from then on every skinned button behaves
// as a push button: a click sets its check state and clears the rest of its dialog group. A click
// (press and release on it) sends one WM_COMMAND with its id to the parent.
// User-interface thread only.
#pragma once

#include "skingui/drawer/VStreamPage.h"
#include "skingui/drawer/vformatdrawer.h"

#include <atlctrls.h>
#include <atlframe.h>
#include <atltheme.h>
#include <atlwin.h>

namespace SKINGUI {

class CSkinWindow : public ATL::CWindow {
public:
    CSkinWindow(HWND hWnd = nullptr) : ATL::CWindow(hWnd) {}
    virtual ~CSkinWindow() = default;
    CSkinWindow(const CSkinWindow&) = default;
    CSkinWindow& operator=(const CSkinWindow&) = default;
    CSkinWindow& operator=(HWND hWnd)
    {
        m_hWnd = hWnd;
        return *this;
    }

    // Invalidates, with erasing, the parent's client area under this window's client area. 0
    // without a parent, else the invalidation's result.
    virtual BOOL InvalidateInParent();
};

// The window implementation of the skin controls, over CSkinWindow or a control wrapper over it.
template <class T, class TBase = CSkinWindow, class TWinTraits = ATL::CControlWinTraits>
class ATL_NO_VTABLE CSkinWindowImpl : public ATL::CWindowImpl<T, TBase, TWinTraits> {
};

class CSkinButton : public CSkinWindowImpl<CSkinButton, WTL::CButtonT<CSkinWindow>>,
                    public WTL::CThemeImpl<CSkinButton>,
                    public WTL::COwnerDraw<CSkinButton> {
public:
    // The state word: the check state, and the hover and pressed bits.
    enum { STATE_CHECK = 0x0F, STATE_HOVER = 0x10, STATE_PRESSED = 0x40 };

    CSkinButton() = default;
    ~CSkinButton() override = default;

    // Subclasses an existing button and, when that worked, runs Init.
    BOOL SubclassWindow(HWND hWnd);
    // Opens the "Button" theme, makes the button owner-drawn and takes its window text (at most
    // 260 characters) as its caption, centred.
    void Init();
    // The caption's page gets the client size less the glyph, the alignment word and the left
    // offset; the mark-up becomes its text. Returns 1.
    int SetText(LPCWSTR szMarkup, int nAlign = VSP_ALIGN_CENTER | VSP_ALIGN_VCENTER, int nLeftOffset = 0);

    BOOL IsCheckBox() const;
    BOOL IsRadioButton() const;
    // 0 for a push button; 20, or the image width + 4 with an image list, for the others.
    int GetGlyphWidth() const;

    // Owner-draw requests reflected back to the button (COwnerDraw).
    void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct);

    BEGIN_MSG_MAP(CSkinButton)
        MESSAGE_HANDLER(WM_CREATE, OnCreate)
        MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
        MESSAGE_HANDLER(BM_SETCHECK, OnSetCheck)
        MESSAGE_HANDLER(BM_GETCHECK, OnGetCheck)
        MESSAGE_HANDLER(WM_ERASEBKGND, OnEraseBkgnd)
        MESSAGE_HANDLER(WM_PAINT, OnPaint)
        MESSAGE_HANDLER(WM_LBUTTONDOWN, OnLButtonDown)
        MESSAGE_HANDLER(WM_LBUTTONUP, OnLButtonUp)
        MESSAGE_HANDLER(WM_MOUSEMOVE, OnMouseMove)
        MESSAGE_HANDLER(WM_MOUSELEAVE, OnMouseLeave)
        CHAIN_MSG_MAP_ALT(WTL::COwnerDraw<CSkinButton>, 1)
        DEFAULT_REFLECTION_HANDLER()
    END_MSG_MAP()

    VFormatControl<VStreamPage<1>> m_text;
    WTL::CImageListManaged m_ImageList;  // check and radio glyphs; none unless an owner sets one
    DWORD m_dwState = 0;

private:
    LRESULT OnCreate(UINT, WPARAM, LPARAM, BOOL& bHandled);
    LRESULT OnDestroy(UINT, WPARAM, LPARAM, BOOL& bHandled);
    LRESULT OnSetCheck(UINT, WPARAM wParam, LPARAM, BOOL&);
    LRESULT OnGetCheck(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnEraseBkgnd(UINT, WPARAM, LPARAM, BOOL&) { return 1; }
    // Into the DC in wParam, or between BeginPaint and EndPaint when there is none.
    LRESULT OnPaint(UINT, WPARAM wParam, LPARAM, BOOL&);
    LRESULT OnLButtonDown(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL&);
    LRESULT OnLButtonUp(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL&);
    LRESULT OnMouseMove(UINT, WPARAM, LPARAM, BOOL& bHandled);
    LRESULT OnMouseLeave(UINT, WPARAM, LPARAM, BOOL& bHandled);
    void RedrawNow();
};

}  // namespace SKINGUI
