/*
 * Implements a shell folder that has no items and serves only as a trigger: asking for its
 * contents or its view starts the login program, and the request itself then fails. All folder
 * objects in the process share one time stamp, which keeps repeated requests from starting the
 * program again and again. Most other methods just refuse, after clearing their output pointer
 * where they have one to clear. The folder keeps its own copy of the item id list it was
 * initialised with.
 */
#include "shellfolder/namespaceshellfolder.h"

#include "errorcheck/errorcheck.h"
#include "shellexthlp.h"

namespace {

// Explorer asks for the view and the contents several times while it opens the entry.
constexpr DWORD kLoginStartIntervalMs = 3000;

// Column indexes count from 0; 2 is the column that GetDefaultColumnState declares as a number.
constexpr ULONG kSortColumn = 2;
constexpr ULONG kDisplayColumn = 0;

volatile LONG g_nLastLoginStart = 0;
// Needed because 0 is also a valid tick. Without it, a first call at tick 2000 would look like a
// start 2000 ms ago and be refused.
volatile LONG g_bLoginStarted = 0;

}  // namespace

BOOL StartLoginProgram()
{
    try {
        const LONG nNow = static_cast<LONG>(::GetTickCount());
        const LONG nLast = g_nLastLoginStart;
        // The unsigned difference stays right when the tick count wraps: a last start 1000 ms
        // before the wrap and a call 500 ms after it give 1500, which is refused.
        if (g_bLoginStarted && static_cast<DWORD>(nNow - nLast) < kLoginStartIntervalMs)
            return FALSE;
        // One thread wins the start; the others see the new tick.
        if (::InterlockedCompareExchange(&g_nLastLoginStart, nNow, nLast) != nLast)
            return FALSE;
        ::InterlockedExchange(&g_bLoginStarted, 1);
        // The tick is already recorded, so a start that fails also blocks further tries until the
        // interval is over.
        return StartMainProgram(L"-Login");
    } catch (...) {
        // The callers are COM methods called by the host, and no C++ exception may cross that
        // boundary.
        return FALSE;
    }
}

CNameSpaceShellFolder::CNameSpaceShellFolder() : m_pidl(nullptr) {}

// CoTaskMemFree accepts null, so a folder that was never initialised needs no test.
CNameSpaceShellFolder::~CNameSpaceShellFolder() { ::CoTaskMemFree(m_pidl); }

STDMETHODIMP CNameSpaceShellFolder::ParseDisplayName(HWND, IBindCtx*, LPWSTR, ULONG*, PIDLIST_RELATIVE* ppidl,
                                                     ULONG*)
{
    if (ppidl)
        *ppidl = nullptr;
    return E_NOTIMPL;
}

STDMETHODIMP CNameSpaceShellFolder::EnumObjects(HWND, SHCONTF, IEnumIDList** ppenumIDList)
{
    if (ppenumIDList)
        *ppenumIDList = nullptr;
    // The result is ignored: whether a start was made, refused or failed, there is nothing to
    // list.
    StartLoginProgram();
    return E_FAIL;
}

STDMETHODIMP CNameSpaceShellFolder::BindToObject(PCUIDLIST_RELATIVE, IBindCtx*, REFIID, void** ppv)
{
    if (ppv)
        *ppv = nullptr;
    return E_NOINTERFACE;
}

STDMETHODIMP CNameSpaceShellFolder::BindToStorage(PCUIDLIST_RELATIVE, IBindCtx*, REFIID, void** ppv)
{
    if (ppv)
        *ppv = nullptr;
    return E_NOTIMPL;
}

STDMETHODIMP CNameSpaceShellFolder::CompareIDs(LPARAM, PCUIDLIST_RELATIVE, PCUIDLIST_RELATIVE) { return E_NOINTERFACE; }

STDMETHODIMP CNameSpaceShellFolder::CreateViewObject(HWND, REFIID riid, void** ppv)
{
    if (ppv)
        *ppv = nullptr;
    // Explorer asks this method for other interfaces too; only the request for a view means that
    // the entry is being opened.
    if (::InlineIsEqualGUID(riid, IID_IShellView))
        StartLoginProgram();
    return E_NOINTERFACE;
}

STDMETHODIMP CNameSpaceShellFolder::GetAttributesOf(UINT, PCUITEMID_CHILD_ARRAY, SFGAOF*) { return E_NOINTERFACE; }

STDMETHODIMP CNameSpaceShellFolder::GetUIObjectOf(HWND, UINT, PCUITEMID_CHILD_ARRAY, REFIID, UINT*, void** ppv)
{
    if (ppv)
        *ppv = nullptr;
    return E_NOINTERFACE;
}

STDMETHODIMP CNameSpaceShellFolder::GetDisplayNameOf(PCUITEMID_CHILD pidl, SHGDNF uFlags, STRRET* pName)
{
    if (!pidl || !pName)
        return E_POINTER;
    // An id list of size 0 stands for the folder itself, the only thing here that has a name.
    if (pidl->mkid.cb != 0)
        return E_INVALIDARG;  // the folder has no items
    // Compared as a whole, so SHGDN_FORPARSING combined with another flag is refused as well.
    if (uFlags != SHGDN_FORPARSING)
        return E_FAIL;
    wchar_t szTemp[MAX_PATH + 1] = {};
    const DWORD nChars = ::GetTempPathW(MAX_PATH + 1, szTemp);
    // 0 is a failure, and a value above MAX_PATH means that the path did not fit in the buffer.
    if (nChars == 0 || nChars > MAX_PATH)
        return E_FAIL;
    // nChars leaves out the terminator: "C:\Temp\" has 8 characters and takes 18 bytes.
    const size_t cb = (nChars + 1) * sizeof(wchar_t);
    LPWSTR pszName = static_cast<LPWSTR>(::CoTaskMemAlloc(cb));
    if (!pszName)
        return E_FAIL;
    ::memcpy(pszName, szTemp, cb);
    // With STRRET_WSTR the caller frees the text through CoTaskMemFree, so it has to come from
    // CoTaskMemAlloc.
    pName->uType = STRRET_WSTR;
    pName->pOleStr = pszName;
    return S_OK;
}

STDMETHODIMP CNameSpaceShellFolder::SetNameOf(HWND, PCUITEMID_CHILD, LPCWSTR, SHGDNF, PITEMID_CHILD* ppidlOut)
{
    if (ppidlOut)
        *ppidlOut = nullptr;
    return E_NOTIMPL;
}

STDMETHODIMP CNameSpaceShellFolder::GetDefaultSearchGUID(GUID*) { return E_NOTIMPL; }

STDMETHODIMP CNameSpaceShellFolder::EnumSearches(IEnumExtraSearch** ppenum)
{
    if (ppenum)
        *ppenum = nullptr;
    return E_NOTIMPL;
}

STDMETHODIMP CNameSpaceShellFolder::GetDefaultColumn(DWORD, ULONG* pSort, ULONG* pDisplay)
{
    if (!pSort || !pDisplay)
        return E_POINTER;
    *pSort = kSortColumn;
    *pDisplay = kDisplayColumn;
    return S_OK;
}

STDMETHODIMP CNameSpaceShellFolder::GetDefaultColumnState(UINT iColumn, SHCOLSTATEF* pcsFlags)
{
    if (!pcsFlags)
        return E_POINTER;
    switch (iColumn) {
    case 0:
    case 1:
        *pcsFlags = SHCOLSTATE_TYPE_STR | SHCOLSTATE_ONBYDEFAULT;
        return S_OK;
    case 2:
        *pcsFlags = SHCOLSTATE_TYPE_INT | SHCOLSTATE_ONBYDEFAULT;
        return S_OK;
    // Columns 0 to 2 are the only ones; an index from 3 up is refused.
    default:
        return E_INVALIDARG;
    }
}

STDMETHODIMP CNameSpaceShellFolder::GetDetailsEx(PCUITEMID_CHILD, const SHCOLUMNID*, VARIANT*) { return E_NOTIMPL; }

STDMETHODIMP CNameSpaceShellFolder::GetDetailsOf(PCUITEMID_CHILD, UINT, SHELLDETAILS*) { return E_NOTIMPL; }

STDMETHODIMP CNameSpaceShellFolder::MapColumnToSCID(UINT, SHCOLUMNID*) { return E_NOTIMPL; }

STDMETHODIMP CNameSpaceShellFolder::GetClassID(CLSID*) { return E_FAIL; }

STDMETHODIMP CNameSpaceShellFolder::Initialize(PCIDLIST_ABSOLUTE pidl)
{
    ::CoTaskMemFree(m_pidl);
    // Cloned because the caller keeps its own list. The previous copy is freed above, so a second
    // Initialize does not leak it.
    m_pidl = pidl ? ::ILCloneFull(pidl) : nullptr;
    return S_OK;
}

// Hands out a copy that the caller frees, while the folder keeps its own. Before Initialize the
// list is null and the call still succeeds.
STDMETHODIMP CNameSpaceShellFolder::GetCurFolder(PIDLIST_ABSOLUTE* ppidl)
{
    if (!ppidl)
        return E_POINTER;
    *ppidl = m_pidl ? ::ILCloneFull(m_pidl) : nullptr;
    return S_OK;
}

// S_FALSE leaves the sorting to the caller.
STDMETHODIMP CNameSpaceShellFolder::ColumnClick(UINT) { return S_FALSE; }
