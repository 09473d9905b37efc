// The remembered bindings page of the login wizard (page 8): every account that was bound on this
// computer to a sync folder or a virtual disk, one row each. A click on a row logs in with that
// binding (through the account or QQ login page, or the virtual disk first); the delete button of
// the highlighted row removes the account from the list, or also its local data, after asking.
#pragma once

#include "ctrl/blendctrl.h"
#include "ctrl/controls.h"
#include "ctrl/coollistview.h"
#include "ctrl/dlgfontscaler.h"
#include "dlg/account/loginnavigatorpage.h"

#include <atlctrlx.h>
#include <atlframe.h>
#include <atlwin.h>

#include <vector>

class CZornahelper;

class CDiskListPage : public ATL::CDialogImpl<CDiskListPage>,
                      public CLoginNavigatorPage,
                      public WTL::CDoubleBufferImpl<CDiskListPage> {
public:
    enum { IDD = 592 };
    static constexpr UINT kIdList = 1262;
    static constexpr UINT kIdNewAccount = 1304;
    static constexpr UINT kIdFaq = 1308;

    CDiskListPage() = default;
    ~CDiskListPage() override = default;

    BEGIN_MSG_MAP(CDiskListPage)
        MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
        MESSAGE_HANDLER(WM_SHOWWINDOW, OnShowWindow)
        MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
        MESSAGE_HANDLER(WM_MOUSEWHEEL, OnMouseWheel)
        COMMAND_ID_HANDLER(IDOK, OnNewAccount)
        COMMAND_ID_HANDLER(kIdNewAccount, OnNewAccount)
        MESSAGE_HANDLER(WM_DRAWITEM, OnDrawItem)
        MESSAGE_HANDLER(WM_SIZE, OnSize)
        NOTIFY_HANDLER(kIdList, NM_CLICK, OnListClick)
        MESSAGE_HANDLER(WM_CTLCOLORSTATIC, OnCtlColorStatic)
        CHAIN_MSG_MAP(WTL::CDoubleBufferImpl<CDiskListPage>)
    END_MSG_MAP()

    // The list is filled as soon as both the window and the frame are there (the frame creates a
    // page before it hands it the navigator).
    void SetNavigator(ILoginNavigator* pNavigator) override;
    BOOL Show(int nCmdShow) override { return ShowWindow(nCmdShow); }
    HWND GetHWND() override { return m_hWnd; }
    void DoPaint(WTL::CDCHandle dc);

    // The rows as listed (tests read them).
    const std::vector<CBindInfo>& Bindings() const { return m_vBindInfo; }
    CDiskListCtrl& List() { return m_list; }
    // Logs in with the binding: the remembered sync folder and login details, then the next page.
    void UseBinding(const CBindInfo& info);
    // The deletion dialog's modal run (tests replace it): 1 removed, 2 cancelled.
    void SetDeleteDialog(INT_PTR (*pfn)(HWND hParent, LPCWSTR szUserId, CZornahelper& gateway)) { m_pfnDelete = pfn; }

private:
    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnShowWindow(UINT, WPARAM wParam, LPARAM, BOOL& bHandled);
    LRESULT OnDestroy(UINT, WPARAM, LPARAM, BOOL& bHandled);
    LRESULT OnMouseWheel(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL&);
    LRESULT OnNewAccount(WORD, WORD, HWND, BOOL&);
    LRESULT OnDrawItem(UINT, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
    LRESULT OnSize(UINT, WPARAM, LPARAM lParam, BOOL&);
    LRESULT OnListClick(int, LPNMHDR pnmh, BOOL&);
    LRESULT OnCtlColorStatic(UINT, WPARAM wParam, LPARAM lParam, BOOL&);
    void FillList();
    CZornahelper& Gateway();

    CDlgFontScaler m_fontScaler;
    std::vector<CBindInfo> m_vBindInfo;
    CTextBlock m_title;
    CDiskListCtrl m_list;
    WTL::CHyperLink m_faq;
    WTL::Blend::CImageButton m_newAccount;
    INT_PTR (*m_pfnDelete)(HWND, LPCWSTR, CZornahelper&) = nullptr;
};
