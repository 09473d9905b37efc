// The side window's browse panel (browsepanel.h).
#include "bridge/browsepanel.h"

#include "dlg/ie/userinfojson.h"
#include "zornahelper/zornahelper.h"

// Starts with the shared gateway, so getuserinfo has one to ask even when SetGateway is not
// called.
CBrowsePanel::CBrowsePanel() : m_pGateway(&CZornahelper::Instance())
{
}

const DISPSIMPLE_ENTRY<CBrowsePanel>* CBrowsePanel::GetDispatchMap(int* pnCount)
{
    static const DISPSIMPLE_ENTRY<CBrowsePanel> s_map[] = {
        {L"getuserinfo", &CBrowsePanel::getuserinfo},
        {nullptr, nullptr},
    };
    // The count leaves out the terminating null entry and has to grow with the table.
    if (pnCount) *pnCount = 1;
    return s_map;
}

HRESULT CBrowsePanel::getuserinfo(UINT, VARIANTARG*, VARIANT* pResult)
{
    SetScriptResult(pResult, MakeUserInfoJson(*m_pGateway));
    return S_OK;
}

void CBrowsePanel::OnNewWindow3(IDispatch**, VARIANT_BOOL* pbCancel, DWORD, BSTR, BSTR bstrUrl)
{
    OpenWebAddress(bstrUrl);
    // Cancelled whether or not the address was opened, so the embedded browser does not open a
    // window of its own.
    if (pbCancel) *pbCancel = VARIANT_TRUE;
}

LRESULT CBrowsePanel::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
{
    // The browser control must exist before Navigate.
    InitIECtrl(kBrowserId, nullptr, static_cast<IDispatch*>(this));
    if (!m_strPage.IsEmpty()) Navigate(m_strPage, TRUE);
    return TRUE;
}

LRESULT CBrowsePanel::OnDestroy(UINT, WPARAM, LPARAM, BOOL& bHandled)
{
    UnInitIECtrl();
    bHandled = FALSE;
    return 0;
}
