// CPswMgrWizard: sets, removes or changes the password of the virtual-disk image. A disk whose
// user chose no password is encrypted with the installation's default password
// (GetDefaultDiskPassword); setting a password re-keys it from the default, removing one re-keys
// it back to the default. The wizard opens on exactly one of its three pages (SetStartPage with
// the page id), and that page does its work with one engine call, ChangeVirtualDiskPassword
// (image path, old, new). The image path comes in the parameter "path" (SetParams).
//
// Input rules: the set page takes any non-empty password typed twice alike; the change page
// wants the current password and a new one of 6 to 32 characters without spaces, typed twice
// alike. The two pages differ on purpose (the set page predates the stricter rule).
//
// Every page ends the wizard through the frame's WM_CLOSE: Cancel, the close box, or a successful
// engine call. User-interface thread only.
#pragma once

#include "dlg/changepasswordwizard/simplewizard.h"
#include "zornahelper/zornahelper.h"
#include "zornashell_hlp.h"

#include <atlstr.h>

#include <windows.h>

#include <functional>
#include <map>

typedef std::map<CString, CString> PswParams;
// Shows the text of a string id with MB_ICONINFORMATION or MB_ICONERROR, over the page.
typedef std::function<void(HWND hOwner, UINT nStringId, UINT uIcon)> PswMessageSink;

namespace pswrules {
// The message for the input of the set page, or 0 when it may go to the engine.
UINT CheckSet(const CString& strPassword, const CString& strConfirm);
// The message for the input of the remove page, or 0.
UINT CheckRemove(const CString& strPassword);
// The message for the input of the change page, or 0.
UINT CheckChange(const CString& strOld, const CString& strNew, const CString& strConfirm);
}  // namespace pswrules

// What the three pages share: the frame they belong to, the parameters, the engine, the messages.
template <class T, int t_nIDD>
class CPswPageImpl : public CSimpleWizardPageImpl<T, t_nIDD> {
    typedef CSimpleWizardPageImpl<T, t_nIDD> PageBase;

public:
    void Setup(CZornahelper* pGateway, const PswMessageSink* pfnMessage)
    {
        m_pGateway = pGateway;
        m_pfnMessage = pfnMessage;
    }
    PswParams m_mapParams;

    BEGIN_MSG_MAP(CPswPageImpl)
        MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
        MESSAGE_HANDLER(WM_SWP_SETACTIVE, OnSetActive)
        COMMAND_ID_HANDLER(IDCANCEL, OnCancel)
        CHAIN_MSG_MAP(PageBase)
    END_MSG_MAP()

protected:
    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL& bHandled)
    {
        m_wndWizard = this->GetParent();
        bHandled = FALSE;
        return TRUE;
    }
    LRESULT OnSetActive(UINT, WPARAM, LPARAM, BOOL&)
    {
        m_wndWizard.SetTitle(LoadResString(T::kTitle));
        return 0;
    }
    LRESULT OnCancel(WORD, WORD, HWND, BOOL&)
    {
        m_wndWizard.Close();
        return 0;
    }
    CString ItemText(int nId) const
    {
        CString strText;
        this->GetDlgItemText(nId, strText);
        return strText;
    }
    // A missing "path" is logged; the engine is then asked with an empty path.
    CString ImagePath() const
    {
        auto it = m_mapParams.find(L"path");
        ASSERT(m_mapParams.find(L"path") != m_mapParams.end());
        return it != m_mapParams.end() ? it->second : CString();
    }
    void Message(UINT nStringId, UINT uIcon) const { (*m_pfnMessage)(this->m_hWnd, nStringId, uIcon); }
    // The answer of a page whose engine call names a wrong current password: success closes the
    // wizard; a wrong password or a failure keeps the page (a failure is logged with szLogFormat).
    void ShowResult(HRESULT hr, UINT nDone, UINT nWrong, UINT nFailed, LPCWSTR szLogFormat)
    {
        if (SUCCEEDED(hr)) {
            Message(nDone, MB_ICONINFORMATION);
            m_wndWizard.Close();
        } else if (hr == static_cast<HRESULT>(0x80000016)) {
            Message(nWrong, MB_ICONINFORMATION);
        } else {
            LogFormat(LOG_LEVEL_ERROR, __FILE__, __LINE__, szLogFormat, hr);
            Message(nFailed, MB_ICONERROR);
        }
    }

    CSimpleWizardWindow m_wndWizard;
    CZornahelper* m_pGateway = nullptr;
    const PswMessageSink* m_pfnMessage = nullptr;
};

class CSetPswPage : public CPswPageImpl<CSetPswPage, 318> {
public:
    enum { kTitle = 251, kPassword = 1177, kConfirm = 1178, kSet = 1179 };
    BEGIN_MSG_MAP(CSetPswPage)
        COMMAND_ID_HANDLER(kSet, OnSetPsw)
        CHAIN_MSG_MAP(CPswPageImpl)
    END_MSG_MAP()

    LRESULT OnSetPsw(WORD, WORD, HWND, BOOL&);
    CString m_strPassword;
    CString m_strConfirm;
};

class CDelPswPage : public CPswPageImpl<CDelPswPage, 319> {
public:
    enum { kTitle = 285, kPassword = 1186, kRemove = 1188 };
    BEGIN_MSG_MAP(CDelPswPage)
        COMMAND_ID_HANDLER(kRemove, OnDelPsw)
        CHAIN_MSG_MAP(CPswPageImpl)
    END_MSG_MAP()

    LRESULT OnDelPsw(WORD, WORD, HWND, BOOL&);
    CString m_strPassword;
};

class CModifyPswPage : public CPswPageImpl<CModifyPswPage, 320> {
public:
    enum { kTitle = 290, kOld = 1191, kNew = 1190, kConfirm = 1200, kChange = 1189 };
    BEGIN_MSG_MAP(CModifyPswPage)
        COMMAND_ID_HANDLER(kChange, OnModifyPsw)
        CHAIN_MSG_MAP(CPswPageImpl)
    END_MSG_MAP()

    LRESULT OnModifyPsw(WORD, WORD, HWND, BOOL&);
    CString m_strOldPassword;
    CString m_strNewPassword;
    CString m_strConfirm;
};

class CPswMgrWizard : public CSimpleWizardImpl<CPswMgrWizard, 317> {
public:
    enum Page { kSetPage = CSetPswPage::IDD, kRemovePage = CDelPswPage::IDD, kChangePage = CModifyPswPage::IDD };

    explicit CPswMgrWizard(CZornahelper& gateway = CZornahelper::Instance());
    ~CPswMgrWizard() override;

    void SetParams(const PswParams& mapParams);
    // Where the pages' messages go (tests answer them). Default: a message box over the page.
    void SetMessageSink(PswMessageSink fnSink) { m_fnMessage = std::move(fnSink); }

    BEGIN_MSG_MAP(CPswMgrWizard)
        MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
        MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
        CHAIN_MSG_MAP(CSimpleWizardImpl)
    END_MSG_MAP()

private:
    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL& bHandled);
    LRESULT OnDestroy(UINT, WPARAM, LPARAM, BOOL& bHandled);

    HICON m_hIconBig = nullptr;
    HICON m_hIconSmall = nullptr;
    CSetPswPage m_pageSet;
    CDelPswPage m_pageDel;
    CModifyPswPage m_pageModify;
    PswMessageSink m_fnMessage;
};
