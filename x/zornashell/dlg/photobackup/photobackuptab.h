// CPhotoBackupTab: the task page's strip of the two album tabs, "バックアップされていない写真"
// (new albums) and "バックアップされた写真" (backed-up albums), each with its tab page. A change
// of tab gives the chosen page the focus and tells the parent (WM_COMMAND: the strip's id, the
// tab index as the code); the pages' copy-done and selection messages are passed on to the parent.
#pragma once

#include "dlg/photobackup/photobackupmsgs.h"
#include "dlg/sync/activetabimpl.h"

#include <skingui/gdiplusbitmap.h>

class CPhotoBackupTab : public CActiveTabImpl<CPhotoBackupTab> {
    using Base = CActiveTabImpl<CPhotoBackupTab>;

public:
    DECLARE_WND_CLASS_EX(L"PhotoBackupTab", 0, -1)

    BOOL DrawTab(LPDRAWITEMSTRUCT pDrawItem) override;
    void OnActiveTabChanged() override;
    void DoPaint(WTL::CDCHandle dc);

    BEGIN_MSG_MAP(CPhotoBackupTab)
        MESSAGE_HANDLER(WM_CREATE, OnCreate)
        MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
        MESSAGE_HANDLER(WM_SETCURSOR, OnSetCursor)
        MESSAGE_HANDLER(WM_ERASEBKGND, OnEraseBkgnd)
        MESSAGE_HANDLER(WM_PHOTOBACKUP_COPYDONE, OnPassOn)
        MESSAGE_HANDLER(WM_PHOTOBACKUP_SELCHANGED, OnPassOn)
        CHAIN_MSG_MAP(Base)
    END_MSG_MAP()

private:
    LRESULT OnCreate(UINT, WPARAM, LPARAM, BOOL& bHandled);
    LRESULT OnDestroy(UINT, WPARAM, LPARAM, BOOL& bHandled);
    LRESULT OnSetCursor(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnEraseBkgnd(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnPassOn(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL&);

    CGdiPlusBitmapResource m_imgTab;
    CGdiPlusBitmapResource m_imgTabSelected;
    CGdiPlusBitmapResource m_imgSeparator;
    HCURSOR m_hHand = nullptr;
    HCURSOR m_hArrow = nullptr;
};
