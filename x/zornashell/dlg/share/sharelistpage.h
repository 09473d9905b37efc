// Page 1 of the share wizard: who the item is shared with, the address entry (with the recent
// friends as suggestions), the recent-friends list with its filter, the rights, removing accounts,
// ending all sharing, the note of the notification mail and the commit. The data lives in the share
// model; the page reads the current shares once, at its first display, then fetches the recent
// friends in the background (WM_SHARE_RECENTDONE). User-interface thread only; the model's blocking
// calls pump messages, so the page checks that its window still exists after each.
#pragma once

#include "ctrl/blendctrl.h"
#include "ctrl/dlgfontscaler.h"
#include "ctrl/editctrl.h"
#include "ctrl/messagedlg.h"
#include "ctrl/normalbtn.h"
#include "dlg/share/sharedlist.h"
#include "dlg/share/sharehistorylist.h"
#include "dlg/share/sharewizard.h"

#include <atlctrls.h>
#include <atlctrlx.h>

// The address entry: the edit with suggestions and validation; a space cannot be typed.
class CShareEmailEdit : public CACValidateEdit {
public:
    BEGIN_MSG_MAP(CShareEmailEdit)
        MESSAGE_HANDLER(WM_CHAR, OnChar)
        CHAIN_MSG_MAP(CACValidateEdit)
    END_MSG_MAP()

private:
    LRESULT OnChar(UINT, WPARAM wParam, LPARAM, BOOL& bHandled)
    {
        bHandled = wParam == L' ';
        return 0;
    }
};

// The filter of the recent friends: a plain edit; a space cannot be typed.
class CShareFilterEdit : public ATL::CWindowImpl<CShareFilterEdit, WTL::CEditT<ATL::CWindow>> {
public:
    BEGIN_MSG_MAP(CShareFilterEdit)
        MESSAGE_HANDLER(WM_CHAR, OnChar)
    END_MSG_MAP()

private:
    LRESULT OnChar(UINT, WPARAM wParam, LPARAM, BOOL& bHandled)
    {
        bHandled = wParam == L' ';
        return 0;
    }
};

class CShareListPage : public CShareWizardPage<CShareListPage> {
public:
    enum { IDD = 506 };
    enum {
        IDC_FILTER = 1351,
        IDC_FIND = 1251,
        IDC_HISTORY = 1337,
        IDC_EMAIL = 1247,
        IDC_ADD = 1250,
        IDC_SHARED = 1336,
        IDC_NOTE_LABEL = 1315,
        IDC_NOTE = 1248,
        IDC_COMMIT = 1261,
        IDC_CLOSE = 1243,
        IDC_END_ALL = 1350,
    };
    static constexpr UINT_PTR kLoadTimer = 1;
    static constexpr UINT kLoadDelayMs = 100;
    static constexpr int kNoteLimit = 256;

    CShareListPage();

    // The background and the title of the recent friends.
    void DoPaint(WTL::CDCHandle dc);

    BEGIN_MSG_MAP(CShareListPage)
        MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
        MESSAGE_HANDLER(WM_SHOWWINDOW, OnShowWindow)
        MESSAGE_HANDLER(WM_TIMER, OnTimer)
        MESSAGE_HANDLER(WM_SHARE_RECENTDONE, OnRecentDone)
        MESSAGE_HANDLER(WM_SIZE, OnSize)
        MESSAGE_HANDLER(WM_CTLCOLOREDIT, OnCtlColorEdit)
        MESSAGE_HANDLER(WM_CTLCOLORSTATIC, OnCtlColorStatic)
        MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
        NOTIFY_HANDLER(IDC_SHARED, LISTN_LEFTCLICK, OnSharedClick)
        NOTIFY_HANDLER(IDC_SHARED, LISTN_MODIFIED, OnSharedModified)
        NOTIFY_HANDLER(IDC_HISTORY, LISTN_DBLCLICK, OnHistoryDblClick)
        COMMAND_ID_HANDLER(IDC_ADD, OnAdd)
        COMMAND_ID_HANDLER(IDOK, OnCommit)
        COMMAND_ID_HANDLER(IDC_COMMIT, OnCommit)
        COMMAND_ID_HANDLER(IDC_CLOSE, OnCloseButton)
        COMMAND_HANDLER(IDC_END_ALL, BN_CLICKED, OnEndAll)
        COMMAND_ID_HANDLER(IDC_FIND, OnFind)
        COMMAND_HANDLER(IDC_FILTER, EN_CHANGE, OnFilterChange)
        CHAIN_MSG_MAP(CShareWizardPage<CShareListPage>)
        REFLECT_NOTIFICATIONS()
    END_MSG_MAP()

    CShareEmailEdit m_editEmail;
    CShareFilterEdit m_editFilter;
    CSharedList m_listShared;
    CShareHistoryList m_listHistory;
    CMessageDlg m_confirm;

    // Add (the button): the address entry's text as one address or a list joined by ";".
    void AddFromEntry();
    // The commit with the note; TRUE when it went to the finish page.
    BOOL Commit();

private:
    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnShowWindow(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnTimer(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnRecentDone(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnSize(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnCtlColorEdit(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnCtlColorStatic(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnDestroy(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnSharedClick(int, LPNMHDR, BOOL&);
    LRESULT OnSharedModified(int, LPNMHDR, BOOL&);
    LRESULT OnHistoryDblClick(int, LPNMHDR, BOOL&);
    LRESULT OnAdd(WORD, WORD, HWND, BOOL&);
    LRESULT OnCommit(WORD, WORD, HWND, BOOL&);
    LRESULT OnCloseButton(WORD, WORD, HWND, BOOL&);
    LRESULT OnEndAll(WORD, WORD, HWND, BOOL&);
    LRESULT OnFind(WORD, WORD, HWND, BOOL&);
    LRESULT OnFilterChange(WORD, WORD, HWND, BOOL&);

    void ShowError(HRESULT hr);
    void UpdateButtons();
    void FillSuggestions();
    void EnableEditing(BOOL bEnable);
    // The note, then Apply; the finish page on success.
    void RunCommit();
    void Balloon(UINT nTextId);

    CDlgFontScaler m_fontScaler;
    WTL::Blend::CImageButton m_btnFind;
    CNormalBtn m_btnAdd;
    CNormalBtn m_btnCommit;
    CNormalBtn m_btnClose;
    WTL::CHyperLink m_linkEndAll;
    WTL::CBrush m_brushStatic;
    BOOL m_bLoadStarted = FALSE;
};
