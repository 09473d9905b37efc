/*
 * Presents one file-system folder as a shell folder by forwarding requests to the shell's own
 * object for it, the inner folder. Initialize takes the folder from "SyncRoot", while BindToObject
 * gives a sub-folder to a new object through Init; both end in Init, which fills
 * m_pDefShellFolder2. Until that succeeds the forwarding methods answer E_UNEXPECTED and the
 * overlay methods S_FALSE. Item IDs pass through unchanged in both directions, because the inner
 * folder both creates and interprets them.
 */
#include "shellfolder/shellfolderimpl.h"

#include "errorcheck/errorcheck.h"
#include "zorna/zorna_hlp.h"

#include <atlpath.h>

#include <shlwapi.h>

// Every call before Init (or after a failed one) finds no inner folder.
#define INNER_OR_FAIL()                   \
    do {                                  \
        if (!m_pDefShellFolder2)          \
            return E_UNEXPECTED;          \
    } while (0)

// Turns the path into an item ID list through the desktop folder, then binds to it. It may be
// called again: a path refused by the first checks leaves the earlier binding in place, while a
// later failure leaves the object unbound.
HRESULT CShellFolderImpl::Init(LPCWSTR pwszFolderPath)
{
    HRESULT hr = E_FAIL;
    CComPtr<IShellFolder> spDesktop;
    PIDLIST_RELATIVE pidl = nullptr;
    CString strPath;
    if (!pwszFolderPath) {
        ASSERT(0 != pwszFolderPath);
        return E_POINTER;
    }
    strPath = pwszFolderPath;
    // The folder's paths are kept to what the shell's path functions take.
    if (strPath.GetLength() >= MAX_PATH || !ATLPath::IsDirectory(strPath))
        return E_INVALIDARG;
    // A path without a final backslash gets one, so "C:\Sync" becomes "C:\Sync\". The length check
    // came earlier, so a 259-character path can reach 260 here.
    if (strPath.IsEmpty() || strPath[strPath.GetLength() - 1] != L'\\')
        strPath += L'\\';
    // Drops the old inner folder before anything can fail, so it is never paired with the new
    // path. BindToObject below also needs the pointer empty, as it overwrites it without
    // releasing.
    m_pDefShellFolder2.Release();
    // Set before binding, so after a failure it holds the path that was tried. Whether the object
    // is bound is told by m_pDefShellFolder2 alone.
    m_strFolderPath = strPath;
    hr = ::SHGetDesktopFolder(&spDesktop);
    ERROR_CHECK_COM(hr);
    // The parameter is a writable LPWSTR, hence GetBuffer. The list is relative to the desktop,
    // the root of the shell's namespace, so the desktop folder can bind to it directly.
    hr = spDesktop->ParseDisplayName(nullptr, nullptr, strPath.GetBuffer(), nullptr, &pidl, nullptr);
    strPath.ReleaseBuffer();
    if (FAILED(hr)) {
        LogFormat(LOG_LEVEL_TRACE, __FILE__, __LINE__, L"SystemErrorCode: %d, Invoke ParseDisplayName For Path: %s",
                  ::GetLastError(), static_cast<LPCWSTR>(m_strFolderPath));
        LogFormat(LOG_LEVEL_WARNING, __FILE__, __LINE__, L"ERROR_CHECK_COM hr = %x: hr", hr);
        goto Exit0;
    }
    hr = spDesktop->BindToObject(pidl, nullptr, IID_IShellFolder2,
                                 reinterpret_cast<void**>(&m_pDefShellFolder2));
    ERROR_CHECK_COM(hr);
// Success and failure both pass here to free the list; it is still null if parsing never ran,
// which CoTaskMemFree accepts.
Exit0:
    ::CoTaskMemFree(pidl);
    return hr;
}

STDMETHODIMP CShellFolderImpl::ParseDisplayName(HWND hwnd, IBindCtx* pbc, LPWSTR pszDisplayName, ULONG* pchEaten,
                                                PIDLIST_RELATIVE* ppidl, ULONG* pdwAttributes)
{
    INNER_OR_FAIL();
    return m_pDefShellFolder2->ParseDisplayName(hwnd, pbc, pszDisplayName, pchEaten, ppidl, pdwAttributes);
}

STDMETHODIMP CShellFolderImpl::EnumObjects(HWND hwnd, SHCONTF grfFlags, IEnumIDList** ppenumIDList)
{
    INNER_OR_FAIL();
    return m_pDefShellFolder2->EnumObjects(hwnd, grfFlags, ppenumIDList);
}

// Wraps a sub-folder in a new object of this class: the inner folder names the item, and the
// child's Init binds to that path. Requests for interfaces other than the two folder ones go
// straight to the inner folder and get an unwrapped object. An item that is not a file-system
// directory makes Init fail, and that error is returned.
STDMETHODIMP CShellFolderImpl::BindToObject(PCUIDLIST_RELATIVE pidl, IBindCtx* pbc, REFIID riid, void** ppvOut)
{
    HRESULT hr = E_FAIL;
    CComObject<CShellFolderImpl>* pChild = nullptr;
    STRRET name = {};
    LPWSTR pwszPath = nullptr;
    if (!pidl || !ppvOut) {
        ASSERT(0 != pidl && 0 != ppvOut);
        return E_INVALIDARG;
    }
    *ppvOut = nullptr;
    // Comes after the output is cleared, so a caller of an unbound object finds null there.
    INNER_OR_FAIL();
    if (!::InlineIsEqualGUID(riid, IID_IShellFolder) && !::InlineIsEqualGUID(riid, IID_IShellFolder2))
        return m_pDefShellFolder2->BindToObject(pidl, pbc, riid, ppvOut);
    hr = CComObject<CShellFolderImpl>::CreateInstance(&pChild);
    CHECK_COM(hr);
    // CreateInstance returns an object with a reference count of 0. This reference keeps it alive
    // during the calls below; the Release at the end destroys it on failure, or leaves the
    // caller's own reference from QueryInterface.
    pChild->AddRef();
    // SHGDN_FORPARSING asks for the full path instead of the display name, which may lack the
    // extension or the parent folder.
    hr = m_pDefShellFolder2->GetDisplayNameOf(reinterpret_cast<PCUITEMID_CHILD>(pidl), SHGDN_FORPARSING, &name);
    CHECK_COM(hr);
    // Converts whichever form the STRRET has into one allocated string, which is freed after
    // Exit0.
    hr = ::StrRetToStrW(&name, reinterpret_cast<PCUITEMID_CHILD>(pidl), &pwszPath);
    CHECK_COM(hr);
    ASSERT(0 != pwszPath);
    hr = pChild->Init(pwszPath);
    CHECK_COM(hr);
    hr = pChild->QueryInterface(riid, ppvOut);
    CHECK_COM(hr);
Exit0:
    ::CoTaskMemFree(pwszPath);
    if (pChild)
        pChild->Release();
    return hr;
}

// Unlike BindToObject, this never wraps: the caller gets the inner folder's storage object.
STDMETHODIMP CShellFolderImpl::BindToStorage(PCUIDLIST_RELATIVE pidl, IBindCtx* pbc, REFIID riid, void** ppv)
{
    INNER_OR_FAIL();
    return m_pDefShellFolder2->BindToStorage(pidl, pbc, riid, ppv);
}

STDMETHODIMP CShellFolderImpl::CompareIDs(LPARAM lParam, PCUIDLIST_RELATIVE pidl1, PCUIDLIST_RELATIVE pidl2)
{
    INNER_OR_FAIL();
    return m_pDefShellFolder2->CompareIDs(lParam, pidl1, pidl2);
}

// The view and other objects made here come from the inner folder, not from this class.
STDMETHODIMP CShellFolderImpl::CreateViewObject(HWND hwndOwner, REFIID riid, void** ppv)
{
    INNER_OR_FAIL();
    return m_pDefShellFolder2->CreateViewObject(hwndOwner, riid, ppv);
}

STDMETHODIMP CShellFolderImpl::GetAttributesOf(UINT cidl, PCUITEMID_CHILD_ARRAY apidl, SFGAOF* rgfInOut)
{
    INNER_OR_FAIL();
    return m_pDefShellFolder2->GetAttributesOf(cidl, apidl, rgfInOut);
}

STDMETHODIMP CShellFolderImpl::GetUIObjectOf(HWND hwndOwner, UINT cidl, PCUITEMID_CHILD_ARRAY apidl, REFIID riid,
                                             UINT* rgfReserved, void** ppv)
{
    INNER_OR_FAIL();
    return m_pDefShellFolder2->GetUIObjectOf(hwndOwner, cidl, apidl, riid, rgfReserved, ppv);
}

STDMETHODIMP CShellFolderImpl::GetDisplayNameOf(PCUITEMID_CHILD pidl, SHGDNF uFlags, STRRET* pName)
{
    INNER_OR_FAIL();
    return m_pDefShellFolder2->GetDisplayNameOf(pidl, uFlags, pName);
}

STDMETHODIMP CShellFolderImpl::SetNameOf(HWND hwnd, PCUITEMID_CHILD pidl, LPCWSTR pszName, SHGDNF uFlags,
                                         PITEMID_CHILD* ppidlOut)
{
    INNER_OR_FAIL();
    return m_pDefShellFolder2->SetNameOf(hwnd, pidl, pszName, uFlags, ppidlOut);
}

STDMETHODIMP CShellFolderImpl::GetDefaultSearchGUID(GUID* pguid)
{
    INNER_OR_FAIL();
    return m_pDefShellFolder2->GetDefaultSearchGUID(pguid);
}

STDMETHODIMP CShellFolderImpl::EnumSearches(IEnumExtraSearch** ppenum)
{
    INNER_OR_FAIL();
    return m_pDefShellFolder2->EnumSearches(ppenum);
}

// Column numbers have meaning only within one folder, so the column methods must all ask the same
// inner folder; answering one of them here would put headings and values out of step.
STDMETHODIMP CShellFolderImpl::GetDefaultColumn(DWORD dwRes, ULONG* pSort, ULONG* pDisplay)
{
    INNER_OR_FAIL();
    return m_pDefShellFolder2->GetDefaultColumn(dwRes, pSort, pDisplay);
}

STDMETHODIMP CShellFolderImpl::GetDefaultColumnState(UINT iColumn, SHCOLSTATEF* pcsFlags)
{
    INNER_OR_FAIL();
    return m_pDefShellFolder2->GetDefaultColumnState(iColumn, pcsFlags);
}

STDMETHODIMP CShellFolderImpl::GetDetailsEx(PCUITEMID_CHILD pidl, const SHCOLUMNID* pscid, VARIANT* pv)
{
    INNER_OR_FAIL();
    return m_pDefShellFolder2->GetDetailsEx(pidl, pscid, pv);
}

STDMETHODIMP CShellFolderImpl::GetDetailsOf(PCUITEMID_CHILD pidl, UINT iColumn, SHELLDETAILS* psd)
{
    INNER_OR_FAIL();
    return m_pDefShellFolder2->GetDetailsOf(pidl, iColumn, psd);
}

STDMETHODIMP CShellFolderImpl::MapColumnToSCID(UINT iColumn, SHCOLUMNID* pscid)
{
    INNER_OR_FAIL();
    return m_pDefShellFolder2->MapColumnToSCID(iColumn, pscid);
}

// Needs no inner folder, so it also works before Initialize.
STDMETHODIMP CShellFolderImpl::GetClassID(CLSID* pClassID)
{
    if (!pClassID)
        return E_POINTER;
    *pClassID = CLSID_ShellFolderImpl;
    return S_OK;
}

// Ignores the location the caller passes and reads "SyncRoot" at the time of the call. A later
// change of that setting does not reach an object already bound; it keeps its folder until
// initialized again.
STDMETHODIMP CShellFolderImpl::Initialize(PCIDLIST_ABSOLUTE)
{
    const CString strSyncRoot = GetRegString(L"SyncRoot", L"", TRUE);
    if (strSyncRoot.IsEmpty())
        return E_FAIL;
    return Init(strSyncRoot);
}

// Asks the inner folder anew on each call and returns null when there is none or it lacks the
// interface. Callers turn null into S_FALSE.
CComPtr<IShellIconOverlay> CShellFolderImpl::InnerOverlay()
{
    HRESULT hr = E_FAIL;
    CComPtr<IShellIconOverlay> spOverlay;
    ERROR_CHECK_BOOLEX(m_pDefShellFolder2, E_UNEXPECTED);
    hr = m_pDefShellFolder2->QueryInterface(IID_IShellIconOverlay, reinterpret_cast<void**>(&spOverlay));
    ERROR_CHECK_COM(hr);
Exit0:
    return spOverlay;
}

// S_FALSE tells the shell that the item has no overlay, so a missing interface shows as a plain
// icon, not as an error. The index is left unset in that case.
STDMETHODIMP CShellFolderImpl::GetOverlayIndex(PCUITEMID_CHILD pidl, int* pIndex)
{
    CComPtr<IShellIconOverlay> spOverlay = InnerOverlay();
    return spOverlay ? spOverlay->GetOverlayIndex(pidl, pIndex) : S_FALSE;
}

STDMETHODIMP CShellFolderImpl::GetOverlayIconIndex(PCUITEMID_CHILD pidl, int* pIconIndex)
{
    CComPtr<IShellIconOverlay> spOverlay = InnerOverlay();
    return spOverlay ? spOverlay->GetOverlayIconIndex(pidl, pIconIndex) : S_FALSE;
}

// No tip is offered, but the pointer is cleared so that a caller which frees it regardless finds
// null.
STDMETHODIMP CShellFolderImpl::GetInfoTip(DWORD, WCHAR** ppwszTip)
{
    if (ppwszTip)
        *ppwszTip = nullptr;
    return E_NOTIMPL;
}

STDMETHODIMP CShellFolderImpl::GetInfoFlags(DWORD*) { return E_NOTIMPL; }
