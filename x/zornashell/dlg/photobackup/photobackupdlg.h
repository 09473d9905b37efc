// CPhotoBackupDlg: the photo backup wizard, a modal window over the active window in which the
// user backs up photo albums from the local disks into the sync folder. It owns three pages
// (0 introduction, 1 task, 2 finish), shows one at a time over its whole client area, shows an
// error line or an information line under the page (two tips at its bottom right), and asks the
// engine on a pool thread for the bonus space photo backups earn, which the pages show.
// User-interface thread only, except the award query.
#pragma once

#include "ctrl/blendctrl.h"
#include "ctrl/dlgfontscaler.h"
#include "dlg/photobackup/photobackuppage.h"
#include "threadmanage/asynccaller.h"

#include <skingui/zmdialogimpl.h>

#include <atlapp.h>
#include <atluser.h>

#include <functional>
#include <map>

class CZornahelper;
class CThreadManage;

// The skinned frame of the wizard: no caption and no margins (the pages draw the header band),
// white background.
template <class T>
class CPhotoBackupDlgImpl : public CZMDialogImpl<T> {
public:
    CPhotoBackupDlgImpl()
    {
        this->m_nCaptionHeight = 0;
        this->m_nSideMargin = 0;
        this->m_nBottomMargin = 0;
        this->m_crFrame = RGB(248, 248, 248);
        this->m_crBk = RGB(255, 255, 255);
    }
};

class CPhotoBackupDlg : public ATL::CDialogImpl<CPhotoBackupDlg>,
                        public CPhotoBackupDlgImpl<CPhotoBackupDlg>,
                        public WTL::CMessageFilter,
                        public IPhotoBackupNavigator {
public:
    enum { IDD = 510 };
    static constexpr int kWidth = 654;
    static constexpr int kHeight = 551;
    static constexpr UINT WM_TIPLINK = WM_USER + 33;
    // Makes the page of an id (tests put in their own pages).
    using PageFactory = std::function<CPhotoBackupNavigatorPage*(int nPage, HWND hWizard)>;

    // The program's gateway and pool unless given.
    CPhotoBackupDlg();
    CPhotoBackupDlg(CZornahelper& gateway, CThreadManage& pool);
    ~CPhotoBackupDlg() override;

    void SetMainWnd(HWND hMainWnd) { m_hMainWnd = hMainWnd; }
    // Modal over the parent (its own file, so that the main window's tests can record the call).
    INT_PTR DoModal(HWND hParent = ::GetActiveWindow());
    void SetPageFactory(PageFactory factory) { m_factory = std::move(factory); }
    int GetCurrentPageId() const { return m_nCurrent; }
    CPhotoBackupNavigatorPage* GetPage(int nPage) const
    {
        const auto it = m_pages.find(nPage);
        return it != m_pages.end() ? it->second : nullptr;
    }
    int GetResult() const { return m_nResult; }
    WTL::Blend::CMsgTipCtrl& GetErrorTip() { return m_tipError; }
    WTL::Blend::CMsgTipCtrl& GetLinkTip() { return m_tipLink; }
    // Waits for the award query (tests).
    BOOL WaitAwardQuery(DWORD dwMs) { return m_award.Wait(dwMs); }

    // IPhotoBackupNavigator
    void GoTo(int nPage) override;
    void Close(int nResult) override;
    void SetErrorText(CString strText) override;
    void SetLinkText(CString strText) override;

    BOOL PreTranslateMessage(MSG* pMsg) override;

    BEGIN_MSG_MAP(CPhotoBackupDlg)
        MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
        MESSAGE_HANDLER(WM_SHOWWINDOW, OnShowWindow)
        MESSAGE_HANDLER(WM_MOVE, OnMove)
        MESSAGE_HANDLER(WM_PHOTOBACKUP_RESULT, OnResult)
        MESSAGE_HANDLER(WM_CLOSE, OnClose)
        MESSAGE_HANDLER(WM_MOUSEWHEEL, OnMouseWheel)
        MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
        COMMAND_ID_HANDLER(kShowSyncDetails, OnShowSyncDetails)
        CHAIN_MSG_MAP(CPhotoBackupDlgImpl<CPhotoBackupDlg>)
    END_MSG_MAP()

    static constexpr WORD kShowSyncDetails = 10007;

private:
    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL& bHandled);
    LRESULT OnShowWindow(UINT, WPARAM, LPARAM, BOOL& bHandled);
    LRESULT OnMove(UINT, WPARAM, LPARAM, BOOL& bHandled);
    LRESULT OnResult(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL&);
    LRESULT OnClose(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnMouseWheel(UINT, WPARAM, LPARAM, BOOL&) { return 0; }
    LRESULT OnDestroy(UINT, WPARAM, LPARAM, BOOL& bHandled);
    LRESULT OnShowSyncDetails(WORD, WORD, HWND, BOOL&);

    void CreatePages();
    void DeletePages();
    void CreateTip(WTL::Blend::CMsgTipCtrl& tip, Gdiplus::ARGB crFrame, LPCWSTR szBodyStyle, LPCWSTR szLinkColour);
    void ShowTip(WTL::Blend::CMsgTipCtrl& tip, const CString& strText);
    long QueryAward();

    CZornahelper& m_gateway;
    PageFactory m_factory;
    std::map<int, CPhotoBackupNavigatorPage*> m_pages;
    int m_nCurrent = -1;
    CPhotoBackupNavigatorPage* m_pCurrent = nullptr;
    int m_nResult = 2;
    WTL::Blend::CMsgTipCtrl m_tipError;
    WTL::Blend::CMsgTipCtrl m_tipLink;
    CString m_strAward[3];
    CAsyncCaller<long> m_award;
    HWND m_hMainWnd = nullptr;
    BOOL m_bFiltered = FALSE;
    CDlgFontScaler m_fontScaler;
    HICON m_hIconBig = nullptr;
    HICON m_hIconSmall = nullptr;
};
