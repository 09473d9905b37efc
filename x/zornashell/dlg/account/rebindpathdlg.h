// CRebindPathDlg: shown when the logged-in user's sync folder is missing. The user creates the
// folder again (at the old place or at another one, after which the engine downloads everything
// again), logs out, or leaves, which ends the program.
//
// "再度作成" creates the whole folder tree; only when that worked is the folder stored as
// "SyncRoot" (with a trailing backslash) and the login started again. A folder that cannot be
// created is reported and nothing is stored.
#pragma once

#include "ctrl/blendctrl.h"
#include "ctrl/controls.h"
#include "ctrl/dlgfontscaler.h"
#include "ctrl/validateedit.h"
#include "dlg/dlgmsgmap.h"
#include "skingui/zmdialogimpl.h"

#include <atlframe.h>
#include <atlstr.h>
#include <atlwin.h>

#include <windows.h>

class CRebindPathDlg : public ATL::CDialogImpl<CRebindPathDlg>,
                       public CZMDialogImpl<CRebindPathDlg>,
                       public WTL::CDoubleBufferImpl<CRebindPathDlg> {
public:
    enum { IDD = 626 };
    static constexpr int kMissingTextId = 1295;
    static constexpr int kPromptId = 1296;
    static constexpr int kPathId = 1247;
    static constexpr int kBrowseId = 1250;
    static constexpr int kCreateId = 1293;
    static constexpr int kLogoutId = 1261;
    static constexpr int kPictureId = 1362;
    static constexpr UINT kExitCommand = 32777;  // the owner's "exit" command

    CRebindPathDlg();
    ~CRebindPathDlg() override;

    void SetOwner(HWND hOwner);
    // Modal; lParam points to the missing folder's text.
    INT_PTR DoModal(HWND hParent, LPARAM lParam);

    DECLARE_MSG_MAP()

    void DoPaint(WTL::CDCHandle dc);

private:
    LRESULT OnInitDialog(UINT, WPARAM, LPARAM lParam, BOOL& bHandled);
    LRESULT OnSize(UINT, WPARAM, LPARAM, BOOL& bHandled);
    LRESULT OnCtlColorStatic(UINT, WPARAM wParam, LPARAM lParam, BOOL&);
    LRESULT OnClose(UINT, WPARAM, LPARAM lParam, BOOL&);
    LRESULT OnDestroy(UINT, WPARAM, LPARAM, BOOL& bHandled);
    LRESULT OnCreateAgain(WORD, WORD, HWND, BOOL&);
    LRESULT OnBrowse(WORD, WORD, HWND, BOOL&);
    LRESULT OnLogout(WORD, WORD, HWND, BOOL&);
    LRESULT OnCancel(WORD, WORD, HWND, BOOL&);

    void LayoutButtons();
    void Leave(BOOL bPostExit);

    CDlgFontScaler m_FontScaler;
    CString m_strOldPath;
    CTextBlock m_TextBlock;
    CEditEx m_PathEdit;
    WTL::Blend::CImageButton m_CreateButton;
    WTL::Blend::CImageButton m_LogoutButton;
    WTL::Blend::CBlendPictureBox m_Picture;
    HWND m_hOwner = nullptr;
    HFONT m_hFont = nullptr;
};
