#include "propertysheet/propertysheetextimpl.h"

#include "errorcheck/errorcheck.h"
#include "propertysheet/propertysheethelper.h"
#include "shellexthlp.h"
#include "zorna/zorna_hlp.h"

#include <commctrl.h>
#include <prsht.h>

#include <new>

namespace {

// The module's manifest (resource 2) as an activation context, so the page is made with the
// common controls of version 6 (its template holds a link control). Made once, kept for the life
// of the module.
class CPageActivationContext {
public:
    CPageActivationContext()
    {
        ACTCTXW actctx = {};
        actctx.cbSize = sizeof(actctx);
        actctx.dwFlags = ACTCTX_FLAG_HMODULE_VALID | ACTCTX_FLAG_RESOURCE_NAME_VALID;
        actctx.hModule = _AtlBaseModule.GetResourceInstance();
        actctx.lpResourceName = MAKEINTRESOURCEW(IDR_SHELLEXT_MANIFEST);
        m_hActCtx = ::CreateActCtxW(&actctx);
    }
    ~CPageActivationContext()
    {
        if (m_hActCtx != INVALID_HANDLE_VALUE)
            ::ReleaseActCtx(m_hActCtx);
    }
    CPageActivationContext(const CPageActivationContext&) = delete;
    CPageActivationContext& operator=(const CPageActivationContext&) = delete;

    HANDLE Get() const { return m_hActCtx; }

private:
    HANDLE m_hActCtx;
};

HANDLE PageActivationContext()
{
    static CPageActivationContext s_context;
    return s_context.Get();
}

}  // namespace

STDMETHODIMP CPropertySheetExtImpl::Initialize(PCIDLIST_ABSOLUTE pidlFolder, IDataObject* pdtobj, HKEY)
{
    HRESULT hr = E_FAIL;
    size_t size = 0;
    ASSERT(NULL == pidlFolder);
    hr = ReadDropPaths(pdtobj, m_FileList);
    if (hr == DROPLIST_E_UNLOCKABLE)
        return E_INVALIDARG;
    if (FAILED(hr)) {
        // No file list: the sync-folder entry under My Computer. It gets the page.
        m_bShowPage = TRUE;
        LogFormat(LOG_LEVEL_WARNING, __FILE__, __LINE__, L"ERROR_CHECK_COMEX hr = %x: %s", hr, L"hr");
        return S_OK;
    }
    size = m_FileList.size();
    ERROR_CHECK_BOOLEX(size != 0, E_FAIL);
    if (size == 1) {
        // With no sync folder set, the flag keeps what it was.
        if (!GetRegString(L"SyncRoot", L"", FALSE).IsEmpty())
            m_bShowPage = IsSyncRootFolder(m_FileList[0]);
    } else {
        m_bShowPage = FALSE;
    }
    hr = S_OK;
Exit0:
    return hr;
}

STDMETHODIMP CPropertySheetExtImpl::AddPages(LPFNSVADDPROPSHEETPAGE pfnAddPage, LPARAM lParam)
{
    HRESULT hr = E_FAIL;
    HPROPSHEETPAGE hPageAdd = nullptr;
    CPropertySheetHelper* pHelper = nullptr;
    PROPSHEETPAGEW psp = {};
    if (!m_bShowPage)
        return S_OK;
    ERROR_CHECK_BOOLEX(pfnAddPage, E_INVALIDARG);
    pHelper = new (std::nothrow) CPropertySheetHelper();
    ERROR_CHECK_BOOLEX(pHelper, E_OUTOFMEMORY);
    psp.dwSize = sizeof(psp);
    psp.dwFlags = PSP_USETITLE | PSP_USECALLBACK;
    psp.hInstance = _AtlBaseModule.GetResourceInstance();
    psp.pszTemplate = MAKEINTRESOURCEW(IDD_SPACEPAGE);
    psp.pszTitle = MAKEINTRESOURCEW(IDS_PAGE_TITLE);
    psp.pfnDlgProc = CPropertySheetHelper::DialogProc;
    psp.lParam = reinterpret_cast<LPARAM>(pHelper);
    psp.pfnCallback = CPropertySheetHelper::PageCallback;
    psp.hActCtx = PageActivationContext();
    if (psp.hActCtx != INVALID_HANDLE_VALUE)
        psp.dwFlags |= PSP_USEFUSIONCONTEXT;
    hPageAdd = ::CreatePropertySheetPageW(&psp);
    if (!hPageAdd) {
        delete pHelper;  // no page record holds it
        ERROR_CHECK_BOOLEX(NULL != hPageAdd, E_FAIL);
    }
    // From here the page record owns the controller (released with the page).
    if (!pfnAddPage(hPageAdd, lParam))
        ::DestroyPropertySheetPage(hPageAdd);
    hr = 1;
Exit0:
    return hr;
}
