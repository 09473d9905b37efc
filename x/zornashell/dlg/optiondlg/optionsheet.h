// COptionSheet: the settings window of velta.exe: a modal property sheet whose tab strip gives way
// to a row of large picture buttons over a painted background. It hosts the option pages and
// stores nothing itself: each page reads its values when its window is made and writes them on OK
// (there is no Apply button).
//
// Page modes: 1 shows only the network page (logged out, or the engine asked for the network
// settings); 5 shows all five pages of a logged-in user, in index order general, account,
// transfer, network and sync, or the virtual-drive page in place of sync when the sync folder is a
// virtual disk. Side button 10001 + n stands for page index n. An action the virtual-drive page
// took for after the sheet (converting the disk, its password) runs before Run returns.
//
// While the sheet is shown, a keyboard hook of the user-interface thread swallows Ctrl+Tab and
// every Alt combination (no page cycling, no accelerators of the hidden tabs); it is removed on
// every way out of the sheet. User-interface thread only; one sheet runs at a time.
#pragma once

#include "ctrl/coollistview.h"
#include "ctrl/normalbtn.h"
#include "dlg/optiondlg/optpageaccount.h"
#include "dlg/optiondlg/optpagedisk.h"
#include "dlg/optiondlg/optpagegeneral.h"
#include "dlg/optiondlg/optpageproxy.h"
#include "dlg/optiondlg/optpagesync.h"
#include "dlg/optiondlg/optpagetrans.h"
#include "skingui/gdiplusbitmap.h"
#include "zornahelper/zornahelper.h"

#include <atldlgs.h>
#include <atlwin.h>

#include <windows.h>

#include <array>

struct IMainWindow;

// The option sheet as the main window hands it out (IMainWindow::GetObject, id 2).
struct IOptionSheetWindow {
protected:
    ~IOptionSheetWindow() = default;
};

// A picture button of the sheet's side row. It draws nothing itself: its parent paints it through
// WM_DRAWITEM, with the button state (0 normal, 1 hot, 2 pressed, 4 disabled) in itemState. A
// completed click reaches the parent as WM_COMMAND (BN_CLICKED) with the control id.
class COwnerDrawStateWnd : public CTransparentWindowImpl<COwnerDrawStateWnd> {
public:
    enum State { kNormal = 0, kHot = 1, kPressed = 2, kDisabled = 4 };

    int GetState() const { return m_nState; }
    void DoPaint(HDC hDC) override;

    BEGIN_MSG_MAP(COwnerDrawStateWnd)
        MESSAGE_HANDLER(WM_MOUSEMOVE, OnMouseMove)
        MESSAGE_HANDLER(WM_MOUSELEAVE, OnMouseLeave)
        MESSAGE_HANDLER(WM_LBUTTONDOWN, OnLButtonDown)
        MESSAGE_HANDLER(WM_LBUTTONUP, OnLButtonUp)
        MESSAGE_HANDLER(WM_SETCURSOR, OnSetCursor)
        MESSAGE_HANDLER(WM_DRAWITEM, OnForward)
        MESSAGE_HANDLER(WM_COMMAND, OnForward)
        CHAIN_MSG_MAP(CTransparentWindowImpl<COwnerDrawStateWnd>)
    END_MSG_MAP()

private:
    void RedrawNow();

    LRESULT OnMouseMove(UINT, WPARAM, LPARAM lParam, BOOL&);
    LRESULT OnMouseLeave(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnLButtonDown(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnLButtonUp(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnSetCursor(UINT, WPARAM, LPARAM, BOOL&) { return TRUE; }
    LRESULT OnForward(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL&);

    int m_nState = kNormal;
    BOOL m_bTracked = FALSE;
};

class COptionSheet : public WTL::CPropertySheetImpl<COptionSheet>, public IOptionSheetWindow {
public:
    enum PageIndex { kGeneralPage = 0, kAccountPage = 1, kTransferPage = 2, kNetworkPage = 3, kSyncPage = 4 };
    static constexpr int kPageCount = 5;
    static constexpr int kFirstButtonId = 10001;
    enum PageMode { kNetworkOnly = 1, kAllPages = 5 };

    COptionSheet();
    explicit COptionSheet(CZornahelper& gateway);
    ~COptionSheet() override;

    // 1: only the network page; 5: every page. Read by the next Run.
    void SetPageMode(int nMode);
    void SetTitle(LPCWSTR szTitle);
    // The main window, for the account page's commands.
    void SetOwner(IMainWindow* pMainWindow, HWND hOwner);
    // Adds the pages of the mode, shows the sheet modally over hParent at page nPage and returns
    // the sheet's result: -1 when it could not be shown.
    INT_PTR Run(HWND hParent, int nPage);

    // Where every page's messages go (tests answer them).
    void SetMessageSink(const OptionMessageSink& fnSink);

    int GetPageMode() const { return m_nPageMode; }
    int GetCurrentIndex() const { return m_nCurrent; }
    HWND GetSideButton(int nIndex) const;
    COptPageGeneral& GeneralPage() { return m_pageGeneral; }
    COptPageProxy& NetworkPage() { return m_pageProxy; }
    COptPageSync& SyncPage() { return m_pageSync; }
    COptPageDisk& DiskPage() { return m_pageDisk; }
    COptPageAccount& AccountPage() { return m_pageAccount; }
    COptPageTrans& TransferPage() { return m_pageTrans; }

    // The keyboard hook: its handle while installed (process-wide), and the rule it applies to a
    // key (virtual key, key data of the hook, Ctrl held).
    static HHOOK KeyboardHook();
    static bool SwallowsKey(WPARAM wVirtualKey, LPARAM lKeyData, bool bCtrlDown);
    // S_OK; E_UNEXPECTED when it cannot be installed. A second install does nothing.
    static HRESULT InstallKeyboardHook();
    // S_OK, or the last error's HRESULT.
    static HRESULT RemoveKeyboardHook();

    void OnSheetPreCreate(DLGTEMPLATE* pTemplate);
    void OnSheetInitialized();

    BEGIN_MSG_MAP(COptionSheet)
        MESSAGE_HANDLER(WM_PAINT, OnPaint)
        MESSAGE_HANDLER(WM_PRINTCLIENT, OnPaint)
        MESSAGE_HANDLER(WM_ERASEBKGND, OnEraseBkgnd)
        MESSAGE_HANDLER(WM_DRAWITEM, OnDrawItem)
        COMMAND_RANGE_HANDLER(kFirstButtonId, kFirstButtonId + kPageCount - 1, OnSideButton)
        MESSAGE_HANDLER(WM_SIZE, OnSize)
        MESSAGE_HANDLER(WM_SHOWWINDOW, OnShowWindow)
        MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
    END_MSG_MAP()

private:
    // The page at an index of the full sheet: its page record and its window.
    struct PageSlot {
        PROPSHEETPAGEW* pPage;
        const HWND* phWnd;
    };
    PageSlot Slot(int nIndex);
    // Moves the page of the index into the page area, its controls brought inside it first
    // (FitControlsIntoArea) the first time its window is placed.
    void PlacePage(int nIndex);
    void ApplyGeometry();
    void CreateSideButtons();
    void Paint(HDC hDC);
    static LRESULT CALLBACK KeyboardProc(int nCode, WPARAM wParam, LPARAM lParam);

    LRESULT OnPaint(UINT, WPARAM wParam, LPARAM, BOOL&);
    LRESULT OnEraseBkgnd(UINT, WPARAM, LPARAM, BOOL&) { return 1; }
    LRESULT OnDrawItem(UINT, WPARAM, LPARAM lParam, BOOL&);
    LRESULT OnSideButton(WORD wNotifyCode, WORD wId, HWND, BOOL& bHandled);
    LRESULT OnSize(UINT, WPARAM, LPARAM lParam, BOOL& bHandled);
    LRESULT OnShowWindow(UINT, WPARAM wParam, LPARAM, BOOL& bHandled);
    LRESULT OnDestroy(UINT, WPARAM, LPARAM, BOOL& bHandled);

    COptPageGeneral m_pageGeneral;
    COptPageProxy m_pageProxy;
    COptPageSync m_pageSync;
    COptPageDisk m_pageDisk;
    COptPageAccount m_pageAccount;
    COptPageTrans m_pageTrans;
    CGdiPlusBitmapResource m_imgBackground;
    std::array<CGdiPlusBitmapResource, 2 * kPageCount> m_imgButtons;  // normal and current of each button
    std::array<COwnerDrawStateWnd, kPageCount> m_btnSide;
    int m_nCurrent = 0;
    int m_nLastDrawn = 0;
    std::array<HWND, kPageCount> m_hFittedPages{};  // the page windows whose controls were fitted
    CNormalBtn m_btnOk;
    CNormalBtn m_btnCancel;
    int m_nPageMode = kAllPages;
    BOOL m_bCentred = FALSE;
    bool m_bVirtualDrive = false;  // page 4 is the virtual-drive page (read by Run)
};
