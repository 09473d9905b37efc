// What the three account pages of the login wizard share (the account login page, the
// registration page and the QQ login page): each is a login page, an embedded browser dialog and a
// page that the model answers by calling its script, and each carries native controls beside the
// browser on the light grey page background.
//
// window.external of an account page holds only what the pages in its browser use (the QQ page:
// the QQ login's three methods); the browser dialog refuses even those to a page or frame that is
// not the program's own.
//
// Everything runs on the wizard's window thread; a login or registration runs on the model's
// worker while this thread pumps its messages, so a page's handlers can be reached again during
// one: the pages disable their buttons and refuse a second start while the model is busy.
#pragma once

#include "ctrl/cmdbutton.h"
#include "ctrl/controls.h"
#include "ctrl/dlgfontscaler.h"
#include "ctrl/editctrl.h"
#include "ctrl/validateedit.h"
#include "dlg/account/loginmodel.h"
#include "dlg/account/loginnavigatorpage.h"
#include "dlg/ie/iewndbasedlg.h"

#include <atlframe.h>

#include <vector>

namespace loginpage {

constexpr COLORREF kPageBack = RGB(247, 247, 247);
constexpr COLORREF kPageText = RGB(102, 102, 102);
// Sent by the wizard's message lines to the current page when a link in them is clicked; wParam:
// the link's "msg" value as text (LPCWSTR, valid for the send).
constexpr UINT WM_LOGIN_ERRORLINK = WM_USER + 33;

constexpr UINT kIdBrowser = 1000;
constexpr UINT kIdAccount = 1297;
constexpr UINT kIdPassword = 1298;
constexpr UINT kIdBack = 1299;
constexpr UINT kIdProxy = 1300;
constexpr UINT kIdOpenSyncFolder = 1241;

// Strings of the account pages.
constexpr UINT kIdsEmailRequired = 328;
constexpr UINT kIdsEmailInvalid = 329;
constexpr UINT kIdsPasswordLength = 330;
constexpr UINT kIdsLoggingIn = 153;
constexpr UINT kIdsEmailCue = 10047;
constexpr UINT kIdsPasswordCue = 10048;
constexpr UINT kIdsLoginTitle = 10057;
constexpr UINT kIdsProductName = 146;
constexpr UINT kIdsBusy = 808;
constexpr int kMinPassword = 6;
constexpr int kMaxPassword = 32;

// The option sheet on its first page, asked of the main window (the wizard's parent).
void ShowProxySetting(HWND hMainWnd);
// The sync folder ("SyncRoot") in Explorer.
void OpenSyncFolder();
// The account of the sync folder ("SyncRoot") as the engine knows it; empty when there is none.
CString AccountOfSyncFolder(CZornahelper& gateway);
// Unmounts the account's virtual disk when the engine reports it mounted.
void UnmountAccountDisk(CZornahelper& gateway, LPCWSTR szUserId);

// An account box (e-mail address) and a password box as the login pages set them up.
void SetUpAccountBox(CEditEx& box, HWND hPage, bool bPatternCheck, bool bCue);
void SetUpPasswordBox(CEditEx& box, HWND hPage, UINT nId, bool bCue);
// A command button in the page's colours with the image, sized to its caption and image.
void SetUpCommandButton(CCmdButton& button, HWND hPage, UINT nId, UINT nImage, bool bSizeToFit);
// An image button on the page background with normal/pressed/hot (and optional disabled) images.
void SetUpImageButton(WTL::Blend::CImageButton& button, HWND hPage, UINT nId, const std::vector<UINT>& images,
                      int nNormal, int nPressed, int nHot, int nDisabled = -1);
// The title block in the theme's title font and the page's text colour, sized to its text.
void SetUpTitle(CTextBlock& title, HWND hPage, UINT nStringId);
// WM_CTLCOLORSTATIC of the pages: transparent text in the page colour over the page background.
LRESULT PaintStatic(HDC hDC, HWND hStatic);
// Moves the child to (x, y) of its parent's client area, keeping its size.
void MoveChild(HWND hChild, int x, int y);
// Moves the child into the bottom right corner of a client area of cx by cy.
void MoveToCorner(HWND hChild, int cx, int cy);

}  // namespace loginpage

template <class T, int t_nIDD>
class ATL_NO_VTABLE CLoginWebPageT : public CLoginNavigatorPage,
                                     public CIEWndBaseDlg<T, t_nIDD>,
                                     public IJScriptCaller,
                                     public WTL::CDoubleBufferImpl<T> {
public:
    typedef CIEWndBaseDlg<T, t_nIDD> ieBase;

    BEGIN_MSG_MAP(CLoginWebPageT)
        CHAIN_MSG_MAP(ieBase)
        CHAIN_MSG_MAP(WTL::CDoubleBufferImpl<T>)
    END_MSG_MAP()

    // ---- The page base ----
    BOOL Show(int nCmdShow) override { return this->ShowWindow(nCmdShow); }
    HWND GetHWND() override { return this->m_hWnd; }
    BOOL CanClose() override
    {
        CLoginModel* pModel = GetLoginModel();
        return !(pModel && pModel->IsBusy());
    }

    // ---- The page's script, called by the model ----
    HRESULT CallJScript(LPCWSTR szFuncName, const std::vector<CString>& vecArgs) override
    {
        return ieBase::CallJScript(szFuncName, vecArgs, nullptr);
    }

    // ---- window.external ----
    // None: the account and registration pages never show a page in their browser. A page whose
    // browser shows pages has its own table with only the methods those pages use.
    static const DISPSIMPLE_ENTRY<T>* GetDispatchMap(int* pnCount)
    {
        static const DISPSIMPLE_ENTRY<T> s_map[] = {{nullptr, nullptr}};
        if (pnCount) *pnCount = 0;
        return s_map;
    }

    // ---- Handlers the account pages share ----
    LRESULT OnProxySetting(WORD, WORD, HWND, BOOL&)
    {
        // The main window owns the wizard (or the re-login window) that holds the page.
        loginpage::ShowProxySetting(::GetParent(this->GetParent()));
        return 0;
    }
    LRESULT OnOpenSyncFolder(WORD, WORD, HWND, BOOL&)
    {
        loginpage::OpenSyncFolder();
        return 1;
    }
    // The account box sends it while disabled: the system colours it; every other static is
    // drawn on the page background.
    LRESULT OnCtlColorStatic(UINT, WPARAM wParam, LPARAM lParam, BOOL& bHandled)
    {
        if (reinterpret_cast<HWND>(lParam) == m_account.m_hWnd) {
            bHandled = FALSE;
            return 0;
        }
        return loginpage::PaintStatic(reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam));
    }

    // The model's gateway to the engine.
    CZornahelper& Gateway() { return GetLoginModel()->GetGateway(); }

    // The page background and the title.
    void DoPaint(WTL::CDCHandle dc)
    {
        RECT rc = {};
        this->GetClientRect(&rc);
        dc.FillSolidRect(&rc, loginpage::kPageBack);
        m_title.Draw(dc);
    }

protected:
    // The page's action button and the back button.
    void EnableButtons(UINT nActionId, BOOL bEnable)
    {
        ::EnableWindow(this->GetDlgItem(nActionId), bEnable);
        ::EnableWindow(this->GetDlgItem(loginpage::kIdBack), bEnable);
    }
    // The answers of an account login that both login pages show alike; false for the rest,
    // which each page words its own way.
    bool ShowLoginResult(HRESULT hr, const CLoginResult& result)
    {
        if (hr == S_OK) {
            SetLinkText(L"");
            NotifyLoginSucceeded();
        } else if (hr == kPasswordError || hr == kAccountNotExist || hr == kPassportNotExists) {
            SetErrorTextById(hr == kPasswordError ? kIdsPasswordMismatch : kIdsNotRegistered);
            m_password.SetFocus();
        } else if (hr == kLoginAccountAlreadyLoggedIn) {
            SetErrorTextById(kIdsAccountSwitched);
            m_account.SetWindowText(result.userName);
            m_password.SetWindowText(L"");
            m_password.SetFocus();
        } else if (IsNetworkFailure(hr)) {
            OnError(hr);
        } else {
            return false;
        }
        return true;
    }

    static constexpr HRESULT kPasswordError = static_cast<HRESULT>(0x8004103C);
    static constexpr HRESULT kAccountNotExist = static_cast<HRESULT>(0x8004103D);
    static constexpr HRESULT kPassportNotExists = static_cast<HRESULT>(0x8004103E);
    static constexpr UINT kIdsPasswordMismatch = 341;
    static constexpr UINT kIdsNotRegistered = 266;
    static constexpr UINT kIdsAccountSwitched = 794;

    CEditEx m_account;   // 1297, the e-mail address of the account
    CEditEx m_password;  // the (first) password box
    CTextBlock m_title;
    CDlgFontScaler m_fontScaler;
};
