/*
 * Shows the space page of a property sheet: the signed-in user's name, the used and total space as
 * text, and a bar. When the dialog opens, a worker thread sends the space request, since its
 * answer can take long and the page must stay responsive. Worker and page meet only in a
 * reference-counted, locked query object: the worker stores the result and posts a message, and
 * the page then reads the result and fills its controls. Closing the page first stops further
 * messages and then drops its reference, so either side may finish first. The controller is freed
 * through the page record's release callback.
 */
#include "propertysheet/propertysheethelper.h"

#include "common/filehlper.h"
#include "errorcheck/errorcheck.h"
#include "resource.h"
#include "rpc/shellextrpc.h"
#include "shellexthlp.h"
#include "zorna/zorna_hlp.h"

#include <atlbase.h>

#include <commctrl.h>
#include <shellapi.h>

#include <cerrno>
#include <new>

namespace {

// Results of the space query that the page tells apart.
constexpr HRESULT SPACE_E_TIMEOUT = static_cast<HRESULT>(0x80044007);
constexpr HRESULT SPACE_E_NOTREADY = static_cast<HRESULT>(0x80041011);
constexpr HRESULT SPACE_E_NOTREADY2 = static_cast<HRESULT>(0x80041019);

// Three steps per percent: the factor 3.0 in FormatSpaceFigures depends on this value, so change
// both together.
constexpr int kBarRange = 300;

CString LoadText(UINT nId)
{
    CString strText;
    strText.LoadString(nId);
    return strText;
}

LONGLONG ParseBytes(LPCWSTR szText)
{
    if (IsStrEmpty(szText))
        return 0;
    // The conversion sets errno only on failure, so an ERANGE left by an earlier call would turn a
    // good number into 0.
    errno = 0;
    const LONGLONG llValue = _wcstoi64(szText, nullptr, 10);
    return errno == ERANGE ? 0 : llValue;
}

}  // namespace

// The result of one query, shared by the page and its worker; the last to let go frees it.
class CSpaceQuery {
public:
    // The count starts at 1 for the page that creates the query; a worker needs a reference of its
    // own.
    explicit CSpaceQuery(HWND hPage) : m_cRef(1), m_hPage(hPage), m_hr(E_PENDING) { ::InitializeCriticalSection(&m_cs); }

    void AddRef() { ::InterlockedIncrement(&m_cRef); }
    void Release()
    {
        if (::InterlockedDecrement(&m_cRef) == 0)
            delete this;
    }

    // The worker's end: keeps the result and tells the page, if it is still there.
    void Complete(HRESULT hr, const CString& strTotal, const CString& strUsed)
    {
        ::EnterCriticalSection(&m_cs);
        m_hr = hr;
        m_strTotal = strTotal;
        m_strUsed = strUsed;
        // Posted while the lock is held, so Detach cannot slip in between the test and the post.
        // Sending instead could deadlock: the page's thread may be waiting for this lock in
        // Detach.
        if (m_hPage)
            ::PostMessageW(m_hPage, WM_SPACEQUERY_DONE, 0, 0);
        ::LeaveCriticalSection(&m_cs);
    }

    // The page's end: no message is posted after this.
    void Detach()
    {
        ::EnterCriticalSection(&m_cs);
        m_hPage = nullptr;
        ::LeaveCriticalSection(&m_cs);
    }

    HRESULT Result(CString& strTotal, CString& strUsed)
    {
        ::EnterCriticalSection(&m_cs);
        const HRESULT hr = m_hr;
        strTotal = m_strTotal;
        strUsed = m_strUsed;
        ::LeaveCriticalSection(&m_cs);
        return hr;
    }

private:
    // Private, so the object can only live on the heap and end through Release.
    ~CSpaceQuery() { ::DeleteCriticalSection(&m_cs); }

    volatile LONG m_cRef;
    CRITICAL_SECTION m_cs;
    // Null once the page has detached. This and the fields below are used under m_cs; the count is
    // interlocked instead.
    HWND m_hPage;
    HRESULT m_hr;
    CString m_strTotal;
    CString m_strUsed;
};

namespace {

void QueryWorker(void* pArg)
{
    CSpaceQuery* pQuery = static_cast<CSpaceQuery*>(pArg);
    CString strTotal;
    CString strUsed;
    const HRESULT hr = RpcGetUserSpaceInfo(strTotal, strUsed);
    pQuery->Complete(hr, strTotal, strUsed);
    // Gives back the reference OnInitDialog took for this thread. If the page has already closed,
    // this frees the query, so pQuery must not be used afterwards.
    pQuery->Release();
}

// What the page shows for a query's result: the text and the bar's position out of 300. Empty
// texts and out-of-range numbers count as 0 bytes.
struct SpaceFigures {
    CString strText;
    int nBarPosition;
};

// With a total of "10737418240" and "1342177280" used, the text gets 10.0 GB and 12.5 percent, and
// the bar position 37.5 is cut to 37. A total of 0 gives 0 percent instead of a division by zero.
SpaceFigures FormatSpaceFigures(LPCWSTR szTotal, LPCWSTR szUsed)
{
    const LONGLONG llTotal = ParseBytes(szTotal);
    const LONGLONG llUsed = ParseBytes(szUsed);
    const double dTotalGb = static_cast<double>(llTotal) / (1024.0 * 1024.0 * 1024.0);
    const double dPercent = llTotal != 0 ? static_cast<double>(llUsed) / static_cast<double>(llTotal) * 100.0 : 0.0;
    SpaceFigures figures;
    figures.strText.Format(LoadText(IDS_PAGE_SPACE), FormatFileSize(llUsed).GetString(), dTotalGb, dPercent);
    // More used than there is shows a full bar; the position stays within what an int holds.
    const double dPosition = dPercent * 3.0;
    figures.nBarPosition = dPosition >= kBarRange ? kBarRange : dPosition <= 0.0 ? 0 : static_cast<int>(dPosition);
    return figures;
}

}  // namespace

CPropertySheetHelper::CPropertySheetHelper() : m_hWnd(nullptr), m_bQueryStarted(FALSE), m_pQuery(nullptr)
{
    _AtlModuleLock();
}

CPropertySheetHelper::~CPropertySheetHelper()
{
    // Normally null here, because OnDestroy has already let go; this covers a controller deleted
    // with its query still held.
    if (m_pQuery) {
        m_pQuery->Detach();
        m_pQuery->Release();
    }
    _AtlModuleUnlock();
}

UINT CALLBACK CPropertySheetHelper::PageCallback(HWND, UINT uMsg, LPPROPSHEETPAGEW ppsp)
{
    switch (uMsg) {
    case PSPCB_CREATE:
        // Nonzero lets the sheet create the page; 0 would refuse it.
        return 1;
    case PSPCB_RELEASE:
        // The page record is going: so is its controller.
        if (ppsp)
            delete reinterpret_cast<CPropertySheetHelper*>(ppsp->lParam);
        return 0;
    default:
        return 0;
    }
}

INT_PTR CALLBACK CPropertySheetHelper::DialogProc(HWND hWnd, UINT uMsg, WPARAM, LPARAM lParam)
{
    CPropertySheetHelper* pThis = nullptr;
    if (uMsg == WM_INITDIALOG) {
        const PROPSHEETPAGEW* ppsp = reinterpret_cast<const PROPSHEETPAGEW*>(lParam);
        pThis = ppsp ? reinterpret_cast<CPropertySheetHelper*>(ppsp->lParam) : nullptr;
        ::SetWindowLongPtrW(hWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(pThis));
    } else {
        pThis = reinterpret_cast<CPropertySheetHelper*>(::GetWindowLongPtrW(hWnd, GWLP_USERDATA));
    }
    // Messages that arrive before WM_INITDIALOG find no controller stored yet and get the default
    // handling.
    if (!pThis)
        return FALSE;
    pThis->m_hWnd = hWnd;
    switch (uMsg) {
    case WM_INITDIALOG:
        return pThis->OnInitDialog();
    case WM_SPACEQUERY_DONE:
        pThis->OnQueryDone();
        return TRUE;
    // Every notification is answered with result 0, which for the sheet's own ones means that
    // switching pages and applying may go ahead.
    case WM_NOTIFY: {
        const NMHDR* pnmh = reinterpret_cast<const NMHDR*>(lParam);
        if (pnmh && pnmh->idFrom == IDC_SPACE_RECYCLELINK && (pnmh->code == NM_CLICK || pnmh->code == NM_RETURN))
            ::ShellExecuteW(nullptr, L"open", GetWebServerUrl(L"/login", TRUE), nullptr, nullptr, SW_SHOW);
        ::SetWindowLongPtrW(hWnd, DWLP_MSGRESULT, 0);
        return TRUE;
    }
    case WM_DESTROY:
        pThis->OnDestroy();
        return TRUE;
    default:
        return FALSE;
    }
}

BOOL CPropertySheetHelper::OnInitDialog()
{
    const CString strUserName = GetRegString(L"UserName", L"", FALSE);
    const CString strUserId = GetRegString(L"UserId", L"", FALSE);
    // Without both settings no query is made, so m_pQuery stays null and the later handlers have
    // nothing to release.
    if (strUserName.IsEmpty() || strUserId.IsEmpty()) {
        ::SetDlgItemTextW(m_hWnd, IDC_SPACE_OWNER, LoadText(IDS_PAGE_NOLOGIN));
        return TRUE;
    }
    CString strOwner;
    strOwner.Format(LoadText(IDS_PAGE_OWNER), strUserName.GetString());
    ::SetDlgItemTextW(m_hWnd, IDC_SPACE_OWNER, strOwner);
    ::SetDlgItemTextW(m_hWnd, IDC_SPACE_FIGURES, LoadText(IDS_PAGE_QUERYING));

    m_pQuery = new (std::nothrow) CSpaceQuery(m_hWnd);
    if (m_pQuery) {
        // Taken before the thread starts: a fast worker could otherwise release the page's only
        // reference and free the query under it.
        m_pQuery->AddRef();  // the worker's reference
        if (StartModuleWorker(QueryWorker, m_pQuery, THREAD_PRIORITY_NORMAL)) {
            m_bQueryStarted = TRUE;
            return TRUE;
        }
        // No worker ran to give its reference back, so it is dropped here; the page keeps its own
        // until OnDestroy.
        m_pQuery->Release();
    }
    LogFormat(LOG_LEVEL_ERROR, __FILE__, __LINE__, L"ERROR_CHECK_BOOL:bRet--MSG:%s", L"创建查询线程失败");
    return FALSE;
}

void CPropertySheetHelper::OnQueryDone()
{
    if (!m_pQuery)
        return;
    CString strTotal;
    CString strUsed;
    const HRESULT hr = m_pQuery->Result(strTotal, strUsed);
    switch (hr) {
    case S_OK: {
        const SpaceFigures figures = FormatSpaceFigures(strTotal, strUsed);
        ::SetDlgItemTextW(m_hWnd, IDC_SPACE_FIGURES, figures.strText);
        const HWND hBar = ::GetDlgItem(m_hWnd, IDC_SPACE_BAR);
        ::SendMessageW(hBar, PBM_SETRANGE, 0, MAKELPARAM(0, kBarRange));
        ::SendMessageW(hBar, PBM_SETPOS, static_cast<WPARAM>(figures.nBarPosition), 0);
        break;
    }
    case RPC_E_SERVER_DIED:  // the program is not running
        ::SetDlgItemTextW(m_hWnd, IDC_SPACE_FIGURES, LoadText(IDS_PAGE_NOPROGRAM));
        break;
    case SPACE_E_TIMEOUT:
        ::SetDlgItemTextW(m_hWnd, IDC_SPACE_FIGURES, LoadText(IDS_PAGE_TIMEOUT));
        break;
    case SPACE_E_NOTREADY:
    case SPACE_E_NOTREADY2:
        break;  // "問い合わせ中..." stays
    default:
        ASSERT(0);
        break;
    }
}

void CPropertySheetHelper::OnDestroy()
{
    // The worker may still wait for the program: the page lets go without waiting for it.
    if (m_pQuery) {
        // Detach has to come before Release, which may free the query. Clearing the pointer
        // afterwards keeps the destructor from releasing it a second time.
        m_pQuery->Detach();
        m_pQuery->Release();
        m_pQuery = nullptr;
    }
    m_bQueryStarted = FALSE;
}
