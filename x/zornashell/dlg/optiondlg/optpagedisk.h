// COptPageDisk: the option sheet's page for a sync folder kept in a virtual disk, in place of the
// sync page: the disk image and its size, and the maintenance actions on the image: delete it (and
// log out), convert it to a plain folder, set, change or remove its password. Like the sync page
// it opens the selective-sync and file-filter dialogs.
//
// The conversion and the password actions run modal dialogs after the engine has logged out. The
// page never runs them from inside its own handlers: it keeps the action, posts the sheet's close
// (a cancel), and the sheet runs the action once its modal loop has returned
// (RunPendingAction), so the owner window is enabled again and no page is destroyed under a
// handler. User-interface thread only.
#pragma once

#include "dlg/optiondlg/diskpageactions.h"
#include "dlg/optiondlg/optpagecommon.h"
#include "skingui/skinctrlx.h"
#include "zornahelper/zornahelper.h"

#include <atldlgs.h>
#include <atlwin.h>

#include <windows.h>

#include <array>
#include <functional>

class COptPageDisk : public WTL::CPropertyPageImpl<COptPageDisk>,
                     public WTL::CWinDataExchange<COptPageDisk>,
                     public COptPageCommon {
public:
    enum { IDD = 313 };
    enum Control {
        kSizeLabel = 1167,
        kPath = 1168,
        kDelete = 1169,
        kConvert = 1203,
        kPassword = 1204,
        kRemovePassword = 1205,
        kSelective = 1154,
        kFileFilter = 1371,
    };
    static constexpr UINT WM_REFRESH = WM_USER + 150;

    // Runs an action the user chose, after the sheet has returned (tests replace it); the default
    // is RunDiskAction with the account of the settings.
    typedef std::function<void(DiskAction action, const CString& strImagePath)> ActionRunner;

    COptPageDisk();
    explicit COptPageDisk(CZornahelper& gateway);

    void SetDialogOpeners(OptionDialogOpener fnSelective, OptionDialogOpener fnFileFilter)
    {
        m_fnOpenSelective = std::move(fnSelective);
        m_fnOpenFileFilter = std::move(fnFileFilter);
    }
    void SetActionRunner(ActionRunner fn) { m_fnRunAction = std::move(fn); }

    // Forgets an action that was not run (called before the sheet is shown).
    void ClearPendingAction();
    // Runs the action chosen while the sheet was open, at most once.
    void RunPendingAction();

    int OnSetActive();
    int OnApply();

    BEGIN_MSG_MAP(COptPageDisk)
        MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
        MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
        MESSAGE_HANDLER(WM_REFRESH, OnRefresh)
        NOTIFY_HANDLER(kDelete, NM_CLICK, OnDelete)
        NOTIFY_HANDLER(kConvert, NM_CLICK, OnConvert)
        NOTIFY_HANDLER(kPassword, NM_CLICK, OnPasswordLink)
        NOTIFY_HANDLER(kRemovePassword, NM_CLICK, OnPasswordLink)
        COMMAND_ID_HANDLER(kSelective, OnSelective)
        COMMAND_ID_HANDLER(kFileFilter, OnFileFilter)
        CHAIN_MSG_MAP(WTL::CPropertyPageImpl<COptPageDisk>)
    END_MSG_MAP()

private:
    void Refresh();
    // Keeps the action for after the sheet and closes the sheet.
    void EndSheetFor(DiskAction action);
    void CloseSheet();

    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnDestroy(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnRefresh(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnDelete(int, LPNMHDR, BOOL&);
    LRESULT OnConvert(int, LPNMHDR, BOOL&);
    LRESULT OnPasswordLink(int nId, LPNMHDR, BOOL&);
    LRESULT OnSelective(WORD, WORD, HWND, BOOL&);
    LRESULT OnFileFilter(WORD, WORD, HWND, BOOL&);

    CZornahelper& m_gateway;
    CString m_strDiskPath;
    CString m_strSizeLabel;
    DiskAction m_passwordLinkAction = kDiskActionChangePassword;  // of link 1204: set or change
    std::array<CSkinHyperLink, 4> m_links;  // delete, convert, set or change, remove
    DiskAction m_pendingAction = kDiskActionNone;
    CString m_strPendingPath;
    OptionDialogOpener m_fnOpenSelective;
    OptionDialogOpener m_fnOpenFileFilter;
    ActionRunner m_fnRunAction;
};
