/*
 * Follows the mouse over the album grid. A move updates the hot album, tells the parent, places
 * the tool tip and then redraws if needed; hover and leave clear the tracking flag so that the
 * next move asks for tracking again. A double click looks up the hot album afresh and opens
 * Explorer on its first picture.
 */
#include "dlg/photobackup/photobackuplistctrl.h"

#include <shellapi.h>

LRESULT CPhotoBackupListCtrl::OnMouseRelay(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled)
{
    if (m_ToolTip.IsWindow()) {
        MSG msg = {m_hWnd, uMsg, wParam, lParam, 0, PointOfLParam(lParam)};
        m_ToolTip.RelayEvent(&msg);
    }
    // The message map goes on to the message's own handler, such as OnMouseMove, which would
    // otherwise not run.
    bHandled = FALSE;
    return 0;
}

LRESULT CPhotoBackupListCtrl::OnCreate(UINT, WPARAM, LPARAM, BOOL& bHandled)
{
    m_ToolTip.Create(m_hWnd);
    if (m_ToolTip.IsWindow())
        m_ToolTip.SetMaxTipWidth(kMaxTipChars);
    bHandled = FALSE;
    return 0;
}

LRESULT CPhotoBackupListCtrl::OnDestroy(UINT, WPARAM, LPARAM, BOOL& bHandled)
{
    ResetView();
    if (m_ToolTip.IsWindow())
        m_ToolTip.DestroyWindow();
    m_bTracking = FALSE;
    bHandled = FALSE;
    return 0;
}

LRESULT CPhotoBackupListCtrl::OnMouseMove(UINT, WPARAM, LPARAM lParam, BOOL&)
{
    if (!m_bTracking) {
        TRACKMOUSEEVENT tme = {sizeof(TRACKMOUSEEVENT), TME_HOVER | TME_LEAVE, m_hWnd, kHoverMs};
        // The flag takes the call's result, so a failed request is repeated on the next move.
        m_bTracking = ::TrackMouseEvent(&tme);
    }
    const POINT pt = PointOfLParam(lParam);
    const bool bChanged = UpdateHot(pt);
    // Comes after UpdateHot because it passes the new hot item, and goes out on every move,
    // changed or not.
    const LRESULT lAnswer = Notify(LVN_HOTTRACK, m_nHotItem, pt);

    PhotoFolderInfo* pHot = m_nHotItem != -1 ? GetItem(m_nHotGroup, m_nHotItem) : nullptr;
    if (m_ToolTip.IsWindow()) {
        if (pHot != nullptr && ::PtInRect(&m_rcHot, pt)) {
            CString strTip(pHot->GetPath());
            // A path of 300 characters shows its first 260.
            strTip = strTip.Left(kMaxTipChars);
            TOOLINFOW ti = {};
            ti.cbSize = sizeof(ti);
            ti.uFlags = 0;  // the list relays the mouse itself
            ti.hwnd = m_hWnd;
            ti.uId = kToolId;
            ti.rect = m_rcHot;
            ti.lpszText = strTip.GetBuffer();
            m_ToolTip.Activate(TRUE);
            // The tool is removed and added again under the same id, so the list keeps one tool
            // whose text and rectangle follow the hot album.
            m_ToolTip.DelTool(m_hWnd, kToolId);
            m_ToolTip.AddTool(&ti);
            // Released after AddTool, since ti.lpszText points into this buffer.
            strTip.ReleaseBuffer();
        } else {
            m_ToolTip.Activate(FALSE);
        }
    }
    if (bChanged && lAnswer != -1)
        Invalidate(FALSE);
    return 0;
}

LRESULT CPhotoBackupListCtrl::OnMouseHover(UINT, WPARAM, LPARAM, BOOL&)
{
    m_bTracking = FALSE;
    return 0;
}

LRESULT CPhotoBackupListCtrl::OnMouseLeave(UINT, WPARAM, LPARAM, BOOL&)
{
    ClearHot();
    m_bTracking = FALSE;
    Invalidate(FALSE);
    return 0;
}

LRESULT CPhotoBackupListCtrl::OnLButtonDblClk(UINT, WPARAM, LPARAM lParam, BOOL&)
{
    const POINT pt = PointOfLParam(lParam);
    UpdateHot(pt);
    PhotoFolderInfo* pAlbum = m_nHotItem != -1 ? GetItem(m_nHotGroup, m_nHotItem) : nullptr;
    const CSampleFileInfo* pFirst = pAlbum != nullptr ? pAlbum->GetFileInfo(0) : nullptr;
    // Nothing opens when no album is under the mouse, the album has no first picture, or that file
    // can no longer be found.
    if (pFirst == nullptr || ::GetFileAttributesW(pFirst->szPath) == INVALID_FILE_ATTRIBUTES)
        return 0;
    // The path is quoted: a comma or a space in it must not end Explorer's argument.
    CString strParameters;
    strParameters.Format(L"/select,\"%s\"", pFirst->szPath);
    if (m_opener)
        m_opener(L"open", L"explorer.exe", strParameters, SW_SHOW);
    else
        ::ShellExecuteW(nullptr, L"open", L"explorer.exe", strParameters, nullptr, SW_SHOW);
    return 0;
}
