// The sync activity window's tab strip: three tabs ("同期しています", "同期が完了",
// "同期ができません") over the window's pages. It draws the band and the tabs, shows the hand over
// the tabs, reports a tab change to its parent (WM_COMMAND: the strip's id in the low word, the new
// index in the high word, lParam 0) and passes the pages' commands 12002, 10006 and 32828 on to its
// parent unchanged.
#pragma once

#include "dlg/sync/activetabimpl.h"

class CSyncTab : public CActiveTabImpl<CSyncTab> {
public:
    enum {
        IDS_TAB_SYNCING = 917,
        IDS_TAB_SYNCED = 918,
        IDS_TAB_NOT_SYNCED = 919,
        ID_CMD_REFRESH_IGNORED = 12002,
        ID_CMD_TOGGLE_PAUSE = 10006,
        ID_CMD_SYNC_NOW = 32828,
    };

    BOOL DrawTab(LPDRAWITEMSTRUCT pDrawItem) override;
    void OnActiveTabChanged() override;
    virtual void DoPaint(WTL::CDCHandle dc);

    // The font of the tab texts; none (the theme's font 2) unless set.
    void SetTabFont(HFONT hFont) { m_hTabFont = hFont; }

    BEGIN_MSG_MAP(CSyncTab)
        MESSAGE_HANDLER(WM_ERASEBKGND, OnEraseBkgnd)
        MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
        MESSAGE_HANDLER(WM_SETCURSOR, OnSetCursor)
        COMMAND_ID_HANDLER(ID_CMD_REFRESH_IGNORED, OnForwardCommand)
        COMMAND_ID_HANDLER(ID_CMD_TOGGLE_PAUSE, OnForwardCommand)
        COMMAND_ID_HANDLER(ID_CMD_SYNC_NOW, OnForwardCommand)
        CHAIN_MSG_MAP(CActiveTabImpl<CSyncTab>)
    END_MSG_MAP()

private:
    LRESULT OnEraseBkgnd(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnDestroy(UINT, WPARAM, LPARAM, BOOL& bHandled);
    LRESULT OnSetCursor(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnForwardCommand(WORD, WORD, HWND, BOOL&);

    HFONT m_hTabFont = NULL;  // not owned
};
