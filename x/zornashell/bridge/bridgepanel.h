// The side window that the program shows inside Explorer windows of the sync folder.
//
// CBridgePanel is the window: the splitter button on its left edge collapses and expands it, and
// CControllerPanel fills it with the panel stack (sync, command and user panels), scrolling
// vertically when the window is lower than the stack. The main window creates it as its own
// hidden child (timer 5); CTabPosition moves it into the Explorer window in front and sizes it
// 218 pixels wide while expanded, 8 while collapsed. When that Explorer window goes, the side
// window hides under the desktop window, to be attached again; only the program's shutdown
// destroys it for good. Main thread only.
#pragma once

#include "bridge/commandpanel.h"
#include "bridge/panelengine.h"
#include "bridge/syncpanel.h"
#include "bridge/userpanel.h"
#include "ctrl/imagebuttons.h"

#include <atlframe.h>
#include <atlwin.h>

#include <windows.h>

class CTabPosition;
class CZornaStateDispatch;

class CControllerPanel : public ATL::CWindowImpl<CControllerPanel, ATL::CWindow,
                                                 ATL::CWinTraits<WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN>> {
public:
    // One scroll unit in pixels, and the height the command panel gets beyond its own.
    static constexpr int kScrollUnit = 3;
    static constexpr int kExtraHeight = 66;

    explicit CControllerPanel(IPanelEngine& engine = NoPanelEngine());

    void SetMainWnd(HWND hMainWnd);
    // The previous dispatcher loses the sync and user panels; the new one gets them, each first
    // told its last state.
    void SetStateDispatcher(CZornaStateDispatch* pDispatch);
    int GetTotalHeight() const;
    void LayoutPanels(int nClientHeight);
    void UpdateScrollBar(int nClientHeight);

    int GetScrollOffset() const { return m_nScrollOffset; }
    CSyncPanel& GetSyncPanel() { return m_SyncPanel; }
    CCommandPanel& GetCommandPanel() { return m_CommandPanel; }
    CUserPanel& GetUserPanel() { return m_UserPanel; }

    BEGIN_MSG_MAP(CControllerPanel)
        MESSAGE_HANDLER(WM_CREATE, OnCreate)
        MESSAGE_HANDLER(WM_SIZE, OnSize)
        MESSAGE_HANDLER(WM_VSCROLL, OnVScroll)
        MESSAGE_HANDLER(WM_COMMAND, OnCommand)
        MESSAGE_HANDLER(WM_SHOWWINDOW, OnShowWindow)
        MESSAGE_HANDLER(WM_NCDESTROY, OnNcDestroy)
    END_MSG_MAP()

private:
    LRESULT OnCreate(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnSize(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnVScroll(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnCommand(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnShowWindow(UINT, WPARAM, LPARAM, BOOL&) { return 0; }
    LRESULT OnNcDestroy(UINT, WPARAM, LPARAM, BOOL&);

    CZornaStateDispatch* m_pDispatch = nullptr;
    int m_nScrollOffset = 0;
    int m_nRemainder = 0;
    HWND m_hMainWnd = nullptr;
    CSyncPanel m_SyncPanel;
    CCommandPanel m_CommandPanel;
    CUserPanel m_UserPanel;
};

class CBridgePanel : public ATL::CWindowImpl<CBridgePanel, ATL::CWindow,
                                             ATL::CWinTraits<WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN>> {
public:
    static constexpr WORD kSplitterId = 10005;
    static constexpr int kSplitterWidth = 16;
    static constexpr int kSplitterHeight = 80;

    explicit CBridgePanel(IPanelEngine& engine = NoPanelEngine()) : m_Controller(engine) {}

    // A hidden child of the main window.
    HWND Create(HWND hParent);
    // The watcher, and the splitter's state from it (collapsed while the tab is narrow).
    void SetTabPosition(CTabPosition* pTabPosition);
    void SetMainWnd(HWND hMainWnd);
    // Registers the command panel as a child-window container of the main window's update-UI
    // map; FALSE without a window.
    BOOL AddUpdateUIContainer(WTL::CUpdateUIBase* pUpdateUI);
    void SetStateDispatcher(CZornaStateDispatch* pDispatch) { m_Controller.SetStateDispatcher(pDispatch); }
    // At shutdown: destroyed for good, not hidden for another Explorer window.
    void Destroy();
    void UpdateSplitterButton();

    CSplitterButton2& GetSplitter() { return m_Splitter; }
    CControllerPanel& GetController() { return m_Controller; }

    BEGIN_MSG_MAP(CBridgePanel)
        MESSAGE_HANDLER(WM_CREATE, OnCreate)
        MESSAGE_HANDLER(WM_SIZE, OnSize)
        MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
        MESSAGE_HANDLER(WM_SHOWWINDOW, OnShowWindow)
        MESSAGE_HANDLER(WM_PAINT, OnPaint)
        MESSAGE_HANDLER(WM_PRINTCLIENT, OnPaint)
        MESSAGE_HANDLER(WM_ERASEBKGND, OnEraseBkgnd)
        COMMAND_ID_HANDLER(kSplitterId, OnSplitter)
    END_MSG_MAP()

private:
    LRESULT OnCreate(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnSize(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnDestroy(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnShowWindow(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnPaint(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnEraseBkgnd(UINT, WPARAM, LPARAM, BOOL&) { return 1; }
    LRESULT OnSplitter(WORD, WORD, HWND, BOOL&);

    BOOL m_bClosing = FALSE;
    CTabPosition* m_pTabPosition = nullptr;
    CSplitterButton2 m_Splitter;
    CControllerPanel m_Controller;
};
