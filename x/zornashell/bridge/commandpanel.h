// CCommandPanel: the middle panel of the side window: three CCoolButtons that act on the item
// selected in Explorer (share 10008, history 10009, public link 10010). It lays them out and
// passes their commands up; the main window enables them through its update-UI map and carries
// the commands out. Main thread only.
#pragma once

#include "ctrl/coolbutton.h"

#include <atlwin.h>

#include <vector>

class CCommandPanel : public ATL::CWindowImpl<CCommandPanel, ATL::CWindow,
                                              ATL::CWinTraits<WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN>> {
public:
    static constexpr int kButtonHeight = 55;
    static constexpr int kButtonGap = 5;

    int GetRequiredHeight() const;
    CCoolButton& GetButton(size_t nIndex) { return *m_vecButtons[nIndex]; }
    size_t GetButtonCount() const { return m_vecButtons.size(); }

    BEGIN_MSG_MAP(CCommandPanel)
        MESSAGE_HANDLER(WM_CREATE, OnCreate)
        MESSAGE_HANDLER(WM_SIZE, OnSize)
        MESSAGE_HANDLER(WM_PAINT, OnPaint)
        MESSAGE_HANDLER(WM_PRINTCLIENT, OnPaint)
        MESSAGE_HANDLER(WM_ERASEBKGND, OnEraseBkgnd)
        MESSAGE_HANDLER(WM_COMMAND, OnForward)
        MESSAGE_HANDLER(WM_NOTIFY, OnForward)
        MESSAGE_HANDLER(WM_NCDESTROY, OnNcDestroy)
    END_MSG_MAP()

private:
    LRESULT OnCreate(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnSize(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnPaint(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnEraseBkgnd(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnForward(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnNcDestroy(UINT, WPARAM, LPARAM, BOOL&);

    RECT m_rcMargins = {5, 5, 10, 5};
    COLORREF m_crBk = RGB(247, 253, 254);
    std::vector<CCoolButton*> m_vecButtons;
    CCoolButton m_ShareButton;
    CCoolButton m_HistoryButton;
    CCoolButton m_PublinkButton;
};
