// The side window's browse panel: a page of the service in an embedded browser (child dialog 608,
// browser control 1000). Its page learns who is logged in through window.external.getuserinfo;
// a link that wants a new window opens in the user's browser instead (web addresses only). The
// panel's owner chooses the page ("res\bridge\index.html" beside the program, or the default page)
// with SetPage before creating the window.
#pragma once

#include "dlg/ie/iewndbasedlg.h"

class CZornahelper;

class CBrowsePanel : public CIEWndBaseDlg<CBrowsePanel, 608> {
public:
    typedef CIEWndBaseDlg<CBrowsePanel, 608> baseClass;
    static constexpr UINT kBrowserId = 1000;

    CBrowsePanel();

    // The page shown when the window is created; the engine gateway the page's questions go to.
    void SetPage(LPCWSTR szUrl) { m_strPage = szUrl ? szUrl : L""; }
    void SetGateway(CZornahelper& gateway) { m_pGateway = &gateway; }

    BEGIN_MSG_MAP(CBrowsePanel)
        MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
        MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
        CHAIN_MSG_MAP(baseClass)
    END_MSG_MAP()

    static const DISPSIMPLE_ENTRY<CBrowsePanel>* GetDispatchMap(int* pnCount);
    HRESULT getuserinfo(UINT cArgs, VARIANTARG* pArgs, VARIANT* pResult);

    void OnNewWindow3(IDispatch** ppDisp, VARIANT_BOOL* pbCancel, DWORD dwFlags, BSTR bstrUrlContext,
                      BSTR bstrUrl) override;

private:
    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnDestroy(UINT, WPARAM, LPARAM, BOOL& bHandled);

    CString m_strPage;
    CZornahelper* m_pGateway;
};
