// The program's concrete image buttons: instances of WTL::Blend::CImageButtonT that add their own
// pictures and indexes at set-up. What they do beyond that (the side window's splitter and panel
// state, the switches' on/off painting, the account button's menu) belongs to their windows.
#pragma once

#include "ctrl/blendctrl.h"

#include <atlstr.h>

// The splitter button of the side window: pictures 647, 676, 648, 645, 675, 646 (when it has
// none yet), a light blue background and a tooltip; indexes (0, 1, 2, 0) "hide the panel" while
// expanded, (3, 4, 5, 3) "show the panel" while collapsed. Mouse messages reach the tooltip too;
// the tooltip goes with the button.
class CSplitterButton2 : public WTL::Blend::CImageButtonT<CSplitterButton2> {
public:
    void Init();
    // 0 expanded, 1 collapsed: a change is shown at once when the window exists.
    void SetCollapsed(int nState);
    BOOL IsExpanded() const { return m_nState == 0; }
    BOOL IsCollapsed() const { return m_nState == 1; }
    // The pictures and tooltip text of the state.
    void UpdateState();

    BEGIN_MSG_MAP(CSplitterButton2)
        MESSAGE_RANGE_HANDLER(WM_MOUSEFIRST, WM_MOUSELAST, OnMouseMessage)
        MESSAGE_HANDLER(WM_NCDESTROY, OnNcDestroy)
        CHAIN_MSG_MAP(WTL::Blend::CImageButtonT<CSplitterButton2>)
    END_MSG_MAP()

    WTL::CToolTipCtrl m_ToolTip;
    int m_nState = 0;

private:
    LRESULT OnMouseMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
    LRESULT OnNcDestroy(UINT, WPARAM, LPARAM, BOOL& bHandled);
};

// The on/off switch of the sync page: pictures 682 (the track), 685, 683, 684 (the knob), indexes
// (1, 2, 3, 1); the size of picture 1 is the knob's. State 1 puts the knob on the left label
// ("同期", synchronisation runs), state 0 on the right one ("一時停止"); the label under the knob is
// drawn dark. A click reaches the parent as WM_COMMAND; the switch never changes its own state.
class CImageSlideBtn : public WTL::Blend::CImageButtonT<CImageSlideBtn> {
public:
    CImageSlideBtn();
    void Init();

    // A changed state is redrawn at once while the window exists.
    void SetSlideState(int nState);
    int GetSlideState() const { return m_nSlideState; }
    // The labels' font (not owned); the window's own font while none is set.
    void SetLabelFont(HFONT hFont);
    // The width at which each label shows whole on the knob (with the label font as set now):
    // twice the knob picture's width, or more for a wider label. The knob covers half of a wider
    // switch.
    int GetWidthForLabels();
    void DoPaint(HDC hDC) override;

    BEGIN_MSG_MAP(CImageSlideBtn)
        MESSAGE_HANDLER(WM_ERASEBKGND, OnEraseBkgnd)
        CHAIN_MSG_MAP(WTL::Blend::CImageButtonT<CImageSlideBtn>)
    END_MSG_MAP()

    SIZE m_sizeThumb = {};
    HCURSOR m_hHandCursor = nullptr;
    CString m_strLeftLabel;
    CString m_strRightLabel;
    Gdiplus::Color m_crActive = Gdiplus::Color(255, 55, 72, 34);
    Gdiplus::Color m_crInactive = Gdiplus::Color(255, 106, 106, 106);
    int m_nSlideState = 1;
    HFONT m_hLabelFont = nullptr;

private:
    int KnobWidth(const RECT& rcArea) const;
    void DrawLabels(HDC hDC, const RECT& rcArea);
    void RedrawNow();
    LRESULT OnEraseBkgnd(UINT, WPARAM, LPARAM, BOOL&);
};

// The on/off switches of the assistant: a track (picture 686) across the whole button and a knob
// at the left edge while on (pictures 687-689: normal, pressed, hot) or at the right edge while
// off (690-692), labelled "オンにしました" or "オフにしました". A click only notifies the parent:
// the owner decides the new state and calls SetCheck.
class CImageCheckBox : public WTL::Blend::CImageButtonT<CImageCheckBox> {
public:
    CImageCheckBox();
    void Init();
    // 1 on, 0 off.
    int GetCheck() const { return m_nState; }
    // A change selects the knob pictures and redraws at once when the window exists.
    void SetCheck(int nState);
    // NULL: the window's font.
    void SetLabelFont(HFONT hFont);
    // Where the knob sits in a client rectangle for the current state.
    RECT KnobRect(const RECT& rcClient) const;
    void DoPaint(HDC hDC) override;

    BEGIN_MSG_MAP(CImageCheckBox)
        MESSAGE_HANDLER(WM_ERASEBKGND, OnEraseBkgnd)
        CHAIN_MSG_MAP(WTL::Blend::CImageButtonT<CImageCheckBox>)
    END_MSG_MAP()

    int m_nState = 1;
    SIZE m_sizeKnob = {};
    CString m_strOnLabel;
    CString m_strOffLabel;
    COLORREF m_crOnLabel = RGB(55, 72, 34);
    COLORREF m_crOffLabel = RGB(106, 106, 106);
    HFONT m_hLabelFont = nullptr;

private:
    void SelectKnobImages();
    void RedrawNow();
    LRESULT OnEraseBkgnd(UINT, WPARAM, LPARAM, BOOL&);
};

// The account button of the user panel: pictures 667, 679, 680, indexes (0, 2, 1, 0); the
// user's name on the left (shortened when it does not fit), the picture for the state on the
// right.
class CUserInfoButton : public WTL::Blend::CImageButtonT<CUserInfoButton> {
public:
    void Init();
    void SetName(LPCWSTR szName);
    const CString& GetName() const { return m_strName; }
    void DoPaint(HDC hDC) override;

    CString m_strName;
    SIZE m_sizeImage = {};
};
