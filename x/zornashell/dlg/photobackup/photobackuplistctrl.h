// CPhotoBackupListCtrl: the album grid of the photo pages. The parent draws every cell
// (WM_DRAWITEM, ODT_SUPERLIST_ITEM, itemData the PhotoFolderInfo); the list keeps the albums'
// order (newest first), scrolls, tracks the album under the mouse, shows its path as a tool tip,
// reports clicks (NM_CLICK with the album's index in the hot group, or -1) and hovering
// (LVN_HOTTRACK; a parent answer of -1 keeps the list from redrawing), and opens Explorer on the
// album's first picture on a double click. User-interface thread only.
#pragma once

#include "dlg/photobackup/superlist.h"
#include "zornahelper/zornatool.h"

#include <atlctrls.h>

#include <functional>

// One album as the photo pages hold it. The album record comes first, so a pointer to the struct
// serves as a pointer to the album.
struct PhotoFolderInfo : public CFolder {
    int bChecked = 1;          // ticked for copying
    __int64 tmCreate = 0;      // the album folder's creation time (time_t)
};

class CPhotoBackupListCtrl : public CSuperListViewCtrlImpl<CPhotoBackupListCtrl, PhotoFolderInfo> {
    using Base = CSuperListViewCtrlImpl<CPhotoBackupListCtrl, PhotoFolderInfo>;

public:
    DECLARE_WND_CLASS_EX(L"PhotoBackupListCtrl", CS_DBLCLKS, -1)

    static constexpr UINT kToolId = 1005;
    static constexpr int kMaxTipChars = 260;
    static constexpr DWORD kHoverMs = 500;

    // How Explorer is started (a test replaces it): verb, file, parameters, show command.
    using OpenFunc = std::function<void(LPCWSTR, LPCWSTR, LPCWSTR, int)>;
    void SetOpener(OpenFunc opener) { m_opener = std::move(opener); }

    WTL::CToolTipCtrl& ToolTip() { return m_ToolTip; }

    BEGIN_MSG_MAP(CPhotoBackupListCtrl)
        MESSAGE_RANGE_HANDLER(WM_MOUSEFIRST, WM_MOUSELAST, OnMouseRelay)
        MESSAGE_HANDLER(WM_CREATE, OnCreate)
        MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
        MESSAGE_HANDLER(WM_MOUSEMOVE, OnMouseMove)
        MESSAGE_HANDLER(WM_MOUSEHOVER, OnMouseHover)
        MESSAGE_HANDLER(WM_MOUSELEAVE, OnMouseLeave)
        MESSAGE_HANDLER(WM_LBUTTONDBLCLK, OnLButtonDblClk)
        CHAIN_MSG_MAP(Base)
    END_MSG_MAP()

private:
    LRESULT OnMouseRelay(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
    LRESULT OnCreate(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnDestroy(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnMouseMove(UINT, WPARAM, LPARAM lParam, BOOL&);
    LRESULT OnMouseHover(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnMouseLeave(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnLButtonDblClk(UINT, WPARAM, LPARAM lParam, BOOL&);

    WTL::CToolTipCtrl m_ToolTip;
    BOOL m_bTracking = FALSE;
    OpenFunc m_opener;
};
