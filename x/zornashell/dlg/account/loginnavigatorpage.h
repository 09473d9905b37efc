// The pages of the login wizard and of the re-login window, and the frame that shows them one at a
// time. A frame implements ILoginNavigator and hands it to every page it creates; a page derives
// from CLoginNavigatorPage and moves on only by page id through the navigator, writes the login's
// data into the frame's CLoginModel and reports errors through the frame's two message lines.
// Pages never know each other.
//
// Everything here runs on the frame's window thread. The frame outlives its pages: a page keeps
// the navigator without owning it.
#pragma once

#include <windows.h>

class CLoginModel;

// The pages of the login wizard by id (the keys of the wizard's page table). 1 and 6 are unused.
enum LoginPageId {
    LOGINPAGE_BINDPATH = 2,    // CLoginBindPathPage2: choose the sync folder
    LOGINPAGE_CREATEVD = 3,    // CLoginCreateVDPage: create a virtual disk
    LOGINPAGE_OPENVD = 4,      // CLoginOpenVDPage: the virtual disk's password
    LOGINPAGE_SELECTSYNC = 5,  // CLoginSelectSyncPage: choose what to synchronise
    LOGINPAGE_REGISTER = 7,    // CLoginRegisterPage: register a new account
    LOGINPAGE_DISKLIST = 8,    // CDiskListPage: the bindings remembered on this computer
    LOGINPAGE_AUTH = 9,        // CLoginAuthPage: log in with an account
    LOGINPAGE_QQLOGIN = 10,    // CLoginQQLoginPage: log in with a QQ account
    LOGINPAGE_VDPATH = 11,     // CLoginVDPathPage: where the virtual disk is created
    LOGINPAGE_FINISH = 12,     // CLoginFinishPage: finish
};

// What a frame offers its pages.
class ILoginNavigator {
public:
    virtual ~ILoginNavigator() = default;
    // Hides the current page and shows the page with this id.
    virtual void GoTo(int nPageId) = 0;
    // Ends the login with this result (1 success, 2 cancelled) and closes the frame.
    virtual void Close(int nResult) = 0;
    // Decides the next step once the account is logged in.
    virtual void OnLoginSucceeded() = 0;
    // The error line; an empty text hides it.
    virtual void SetErrorText(LPCWSTR szText) = 0;
    // The information line, which may carry links; an empty text hides it.
    virtual void SetLinkText(LPCWSTR szText) = 0;
    virtual CLoginModel* GetModel() = 0;
    // The same object as GetModel.
    virtual CLoginModel* GetLoginModel() = 0;
    // Mounts the account's virtual disk and moves on to nNextPage, or to nPasswordPage when the
    // disk wants a password.
    virtual HRESULT MountVirtualDisk(LPCWSTR szPassword, int nNextPage, int nPasswordPage) = 0;
};

// The message shown for a failed network operation (the same for every login page): the string
// id for hr.
UINT LoginErrorStringId(HRESULT hr);

class CLoginNavigatorPage {
public:
    CLoginNavigatorPage() = default;
    virtual ~CLoginNavigatorPage() { m_pNavigator = nullptr; }
    CLoginNavigatorPage(const CLoginNavigatorPage&) = delete;
    CLoginNavigatorPage& operator=(const CLoginNavigatorPage&) = delete;

    // Called by the frame right after it creates the page.
    virtual void SetNavigator(ILoginNavigator* pNavigator) { m_pNavigator = pNavigator; }
    // Forward to the navigator's lines (nothing without a navigator).
    virtual void SetErrorText(LPCWSTR szText);
    virtual void SetLinkText(LPCWSTR szText);
    // The message of a failed network operation, through this page's own SetErrorText.
    virtual void OnError(HRESULT hr);
    // Shows or hides the page window. Every page overrides it; the base only reports.
    virtual BOOL Show(int nCmdShow);
    virtual HWND GetHWND() { return nullptr; }
    // Whether the frame may close now.
    virtual BOOL CanClose() { return TRUE; }

    // The frame's model; null (reported) without a navigator.
    CLoginModel* GetLoginModel();
    // Moves on to the page (reported, nothing done, without a navigator).
    void GoTo(int nPageId);

    // The account pages' helpers: a string of the program's table in one of the two lines.
    void SetErrorTextById(UINT nId);
    void SetLinkTextById(UINT nId);
    // Tells the frame that the account is logged in (reported without a navigator).
    void NotifyLoginSucceeded();

protected:
    ILoginNavigator* m_pNavigator = nullptr;
};
