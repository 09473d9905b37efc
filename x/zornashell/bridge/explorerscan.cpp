/*
 * Lists the open Explorer windows with their folder paths and reads the single selected item of
 * the foreground one, on a worker thread, so that a slow Explorer holds up the worker and not the
 * owner. Start makes the thread on first use and hands it a job; the worker runs
 * CExplorerScan::Run and leaves a result, which the owner must collect with TakeResult before the
 * next Start. The two sides meet only in Shared, under its lock, and each holds a reference to it.
 * Abandon gives up a running pass, and Stop ends the thread or leaves it behind when it is stuck.
 */
#include "bridge/explorerscan.h"

#include "common/filehlper.h"
#include "errorcheck/errorcheck.h"

#include <shlwapi.h>

#include <mutex>
#include <new>

// ---- One pass ----

void CExplorerScan::Run(const ExplorerScanJob& job, ExplorerScanResult& result)
{
    result = ExplorerScanResult();
    // Drops the kept list without scanning; the next ordinary job creates it again.
    if (job.bReleaseOnly) {
        m_spWindows.Release();
        return;
    }
    // The list is created once and kept for later passes; bCreated marks the pass that made it.
    // When creation fails, the next pass tries again.
    if (m_spWindows == nullptr) {
        CComPtr<IShellWindows> spWindows;
        if (FAILED(m_create(&spWindows)) || spWindows == nullptr)
            return;
        m_spWindows = spWindows;
        result.bCreated = true;
    }
    result.bHaveList = true;
    long nCount = 0;
    // A count that cannot be read is treated as no windows, while bHaveList stays set because the
    // list itself exists.
    if (FAILED(m_spWindows->get_Count(&nCount)) || nCount < 0)
        nCount = 0;
    result.nCount = nCount;
    for (long i = 0; i < nCount; ++i) {
        CComVariant varIndex(i, VT_I4);
        CComPtr<IDispatch> spWindow;
        // Item can answer S_FALSE without a window, for instance when one has closed since the
        // count was read, so a plain success test is not enough.
        if (m_spWindows->Item(varIndex, &spWindow) != S_OK || spWindow == nullptr)
            continue;
        // The return value is not needed: a window that cannot be read is left out and the pass
        // goes on.
        ReadWindow(spWindow, job, result);
    }
}

// Goes from the window to its shell browser, active view, folder and at last the folder's path,
// and gives up with FALSE at the first step that fails. Windows without a file-system folder, such
// as Control Panel, drop out this way and are not listed.
BOOL CExplorerScan::ReadWindow(IDispatch* pWindow, const ExplorerScanJob& job, ExplorerScanResult& result)
{
    CComQIPtr<IWebBrowser2> spBrowser(pWindow);
    CComQIPtr<IServiceProvider> spProvider(pWindow);
    SHANDLE_PTR hWndValue = 0;
    CComPtr<IShellBrowser> spShellBrowser;
    CComPtr<IShellView> spView;
    CComPtr<IPersistFolder2> spFolder;
    PIDLIST_ABSOLUTE pidl = nullptr;
    WCHAR szPath[MAX_PATH] = {};
    if (spBrowser == nullptr || FAILED(spBrowser->get_HWND(&hWndValue)) || spProvider == nullptr)
        return FALSE;
    if (FAILED(spProvider->QueryService(SID_STopLevelBrowser, IID_IShellBrowser,
                                        reinterpret_cast<void**>(&spShellBrowser))) ||
        spShellBrowser == nullptr || FAILED(spShellBrowser->QueryActiveShellView(&spView)) || spView == nullptr)
        return FALSE;
    CComQIPtr<IFolderView> spFolderView(spView);
    if (spFolderView == nullptr ||
        FAILED(spFolderView->GetFolder(IID_IPersistFolder2, reinterpret_cast<void**>(&spFolder))) ||
        spFolder == nullptr || FAILED(spFolder->GetCurFolder(&pidl)) || pidl == nullptr)
        return FALSE;
    // The item list from GetCurFolder is the caller's to free, so it is released before the
    // outcome is tested.
    const BOOL bPath = ::SHGetPathFromIDListW(pidl, szPath);
    ::CoTaskMemFree(pidl);
    if (!bPath)
        return FALSE;
    const HWND hWnd = reinterpret_cast<HWND>(hWndValue);
    result.windows.emplace_back(hWnd, CString(szPath));
    if (hWnd != job.hForeground)
        return TRUE;
    // Set for the foreground window even when it is not tracked, so the owner can tell the two
    // cases apart.
    result.bForegroundSeen = true;
    // Only a tracked window's selection replaces the record: one file-system item or nothing.
    if (job.tracked.count(hWnd) != 0) {
        result.bForegroundTracked = true;
        ReadSelection(CString(szPath), spFolder, spFolderView, result.info);
    }
    return TRUE;
}

// Fills info when exactly one file-system item is selected; leaves it all zero otherwise.
BOOL CExplorerScan::ReadSelection(const CString& strFolder, IPersistFolder2* pFolder, IFolderView* pFolderView,
                                  ExplorerInfo& info)
{
    info = ExplorerInfo();
    CComQIPtr<IShellFolder> spShellFolder(pFolder);
    CComPtr<IEnumIDList> spEnum;
    if (spShellFolder == nullptr ||
        FAILED(pFolderView->Items(SVGIO_SELECTION, IID_IEnumIDList, reinterpret_cast<void**>(&spEnum))) ||
        spEnum == nullptr)
        return FALSE;
    CString strPrefix = strFolder;
    NormalizePathEnds(strPrefix, FALSE, TRUE);
    std::vector<CString> vecSelection;
    CString strItem;
    for (;;) {
        PITEMID_CHILD pidl = nullptr;
        ULONG nFetched = 0;
        const HRESULT hr = spEnum->Next(1, &pidl, &nFetched);
        if (hr != S_OK || pidl == nullptr)
            break;
        // The mask names the attributes asked for and comes back with those the item has. An item
        // outside the file system is skipped without counting, so one file selected together with
        // a virtual item still reads as one file. A failed query for attributes or name ends the
        // whole read with an empty record.
        SFGAOF attributes = SFGAO_FILESYSTEM | SFGAO_FILESYSANCESTOR;
        PCUITEMID_CHILD apidl[] = {pidl};
        BOOL bOk = SUCCEEDED(spShellFolder->GetAttributesOf(1, apidl, &attributes));
        if (bOk && (attributes & SFGAO_FILESYSTEM)) {
            STRRET name = {};
            WCHAR szName[MAX_PATH] = {};
            bOk = SUCCEEDED(spShellFolder->GetDisplayNameOf(pidl, SHGDN_INFOLDER | SHGDN_FORPARSING, &name)) &&
                  SUCCEEDED(::StrRetToBufW(&name, pidl, szName, MAX_PATH));
            if (bOk) {
                strItem = szName;
                vecSelection.push_back(strPrefix + strItem);
            }
        }
        ::CoTaskMemFree(pidl);
        // Tested only after the item has been freed, so the early return leaks nothing.
        if (!bOk)
            return FALSE;
    }
    // strItem is set only together with an entry in the vector, so with exactly one entry it holds
    // that entry's name.
    if (vecSelection.size() != 1)
        return FALSE;
    // Cut to the record's room, always terminated (lstrcpynW: the secure copies are not on XP).
    ::lstrcpynW(info.szFolderPath, strFolder, kZornaTextLength);
    ::lstrcpynW(info.szItemName, strItem, kZornaTextLength);
    // Asks about the full path, not the copies in the record, which may have been cut.
    info.bIsFolder = ::PathIsDirectoryW(vecSelection[0]) ? 1 : 0;
    return TRUE;
}

// ---- The worker ----

namespace {

// The worker's answer to COM while one of its calls is out: once the owner has given the pass up,
// a message arriving in the worker's queue (the owner posts one) cancels the call. Where the system
// does not cancel on this answer, the call goes on until Explorer answers.
class CScanMessageFilter final : public IMessageFilter {
public:
    explicit CScanMessageFilter(std::function<bool()> abandoned) : m_abandoned(std::move(abandoned)) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override
    {
        if (ppv == nullptr)
            return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IMessageFilter) {
            *ppv = static_cast<IMessageFilter*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    // Lives on the worker's stack, registered only while the worker runs.
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    DWORD STDMETHODCALLTYPE HandleInComingCall(DWORD, HTASK, DWORD, LPINTERFACEINFO) override
    {
        return SERVERCALL_ISHANDLED;
    }
    DWORD STDMETHODCALLTYPE RetryRejectedCall(HTASK, DWORD, DWORD) override
    {
        return static_cast<DWORD>(-1);  // a busy Explorer is not asked again within the pass
    }
    // The callback takes the Shared lock, and it runs on the worker's thread inside an outgoing
    // COM call. The worker must therefore never make such a call while holding that lock, or it
    // would wait for itself.
    DWORD STDMETHODCALLTYPE MessagePending(HTASK, DWORD, DWORD) override
    {
        return m_abandoned() ? PENDINGMSG_CANCELCALL : PENDINGMSG_WAITDEFPROCESS;
    }

private:
    std::function<bool()> m_abandoned;
};

}  // namespace

// What owner and worker share. The stage goes from Idle to Running in Start, to Done when the
// worker has finished, and back to Idle in TakeResult. An abandoned pass takes the same path; only
// its result is discarded.
struct CExplorerScanWorker::Shared {
    enum class Stage { Idle, Running, Done };

    explicit Shared(CExplorerScan::CreateList create) : scan(std::move(create)) {}

    std::mutex lock;
    // Guarded by lock.
    Stage stage = Stage::Idle;
    bool bAbandoned = false;
    bool bStop = false;
    bool bDropList = false;  // the list may be a hung Explorer's: dropped before the next pass
    ExplorerScanJob job;
    ExplorerScanResult result;
    // A copy of the scan's own answer, so the owner can ask without touching the scan, which
    // belongs to the worker.
    bool bHasList = false;
    // Stays 0 until the thread has begun; Abandon then has no queue to post to.
    DWORD dwThreadId = 0;
    // The worker's own: its pass and the list it keeps.
    CExplorerScan scan;
    // Wakes the worker for a job or for its end (auto-reset).
    HANDLE hWake = nullptr;
};

CExplorerScanWorker::CExplorerScanWorker(CExplorerScan::CreateList create) : m_create(std::move(create)) {}

CExplorerScanWorker::~CExplorerScanWorker()
{
    Stop(kStopWaitMs);
}

// Returns FALSE when the thread cannot be made, and also while a pass is running or a finished one
// has not been collected with TakeResult.
BOOL CExplorerScanWorker::Start(ExplorerScanJob job)
{
    if (m_hThread == nullptr) {
        std::shared_ptr<Shared> shared = std::make_shared<Shared>(m_create);
        shared->hWake = ::CreateEventW(nullptr, FALSE, FALSE, nullptr);
        if (shared->hWake == nullptr)
            return FALSE;
        // CreateThread passes on a bare pointer, so the thread's reference travels in a heap copy
        // that the thread deletes. That reference keeps Shared alive after Stop has dropped the
        // owner's. If no thread is made, the copy is freed here.
        auto* pParam = new (std::nothrow) std::shared_ptr<Shared>(shared);
        if (pParam == nullptr) {
            ::CloseHandle(shared->hWake);
            return FALSE;
        }
        m_hThread = ::CreateThread(nullptr, 0, &CExplorerScanWorker::ThreadProc, pParam, 0, nullptr);
        if (m_hThread == nullptr) {
            delete pParam;
            ::CloseHandle(shared->hWake);
            LogWrite(LOG_LEVEL_ERROR, __FILE__, __LINE__, L"ERROR_CHECK_BOOL:CreateThread");
            return FALSE;
        }
        m_shared = shared;
    }
    {
        std::lock_guard<std::mutex> guard(m_shared->lock);
        if (m_shared->stage != Shared::Stage::Idle)
            return FALSE;
        // The job is in place before the event is set. The event stays signalled until a wait
        // takes it, so a worker that is not waiting yet does not miss it.
        m_shared->stage = Shared::Stage::Running;
        m_shared->bAbandoned = false;
        m_shared->job = std::move(job);
    }
    ::SetEvent(m_shared->hWake);
    return TRUE;
}

BOOL CExplorerScanWorker::IsBusy() const
{
    if (m_shared == nullptr)
        return FALSE;
    std::lock_guard<std::mutex> guard(m_shared->lock);
    // A finished pass is not busy, although Start still refuses until its result has been taken.
    return m_shared->stage == Shared::Stage::Running;
}

BOOL CExplorerScanWorker::TakeResult(ExplorerScanResult& result)
{
    if (m_shared == nullptr)
        return FALSE;
    std::lock_guard<std::mutex> guard(m_shared->lock);
    if (m_shared->stage != Shared::Stage::Done)
        return FALSE;
    // Idle again even for an abandoned pass, whose result is dropped with FALSE. After Abandon the
    // owner has to keep calling TakeResult until the worker is done, or Start goes on refusing.
    m_shared->stage = Shared::Stage::Idle;
    if (m_shared->bAbandoned)
        return FALSE;
    result = std::move(m_shared->result);
    return TRUE;
}

// Does not wait: it marks the running pass, asks for the list to be dropped and returns. In any
// other stage it does nothing.
void CExplorerScanWorker::Abandon()
{
    if (m_shared == nullptr)
        return;
    DWORD dwThreadId = 0;
    {
        std::lock_guard<std::mutex> guard(m_shared->lock);
        if (m_shared->stage != Shared::Stage::Running)
            return;
        m_shared->bAbandoned = true;
        m_shared->bDropList = true;
        dwThreadId = m_shared->dwThreadId;
    }
    // Wakes the worker's wait inside the call, where its message filter cancels it.
    if (dwThreadId != 0)
        ::PostThreadMessageW(dwThreadId, WM_NULL, 0, 0);
}

BOOL CExplorerScanWorker::HasList() const
{
    if (m_shared == nullptr)
        return FALSE;
    std::lock_guard<std::mutex> guard(m_shared->lock);
    // The state at the end of the last pass, not a live question to the worker.
    return m_shared->bHasList;
}

void CExplorerScanWorker::Stop(DWORD dwWaitMs)
{
    if (m_hThread == nullptr)
        return;
    {
        std::lock_guard<std::mutex> guard(m_shared->lock);
        m_shared->bStop = true;
    }
    ::SetEvent(m_shared->hWake);
    // The worker sees bStop only between passes. When the wait runs out, the thread is not killed:
    // the pass is abandoned and the thread ends by itself once its call returns. Abandon needs
    // m_shared, so it comes before the reset.
    if (::WaitForSingleObject(m_hThread, dwWaitMs) != WAIT_OBJECT_0) {
        Abandon();
        LogWrite(LOG_LEVEL_WARNING, __FILE__, __LINE__, L"Explorer scan thread still in a call: left");
    }
    ::CloseHandle(m_hThread);
    m_hThread = nullptr;
    m_shared.reset();
}

DWORD WINAPI CExplorerScanWorker::ThreadProc(LPVOID pParam)
{
    // Takes over the heap copy made by Start; the local reference then holds Shared until the
    // thread ends.
    std::unique_ptr<std::shared_ptr<Shared>> pHeld(static_cast<std::shared_ptr<Shared>*>(pParam));
    const std::shared_ptr<Shared> shared = *pHeld;
    pHeld.reset();
    // An apartment of its own: the list is made and called here, never on the main thread.
    const HRESULT hrInit = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    CScanMessageFilter filter([&shared] {
        std::lock_guard<std::mutex> guard(shared->lock);
        return shared->bAbandoned;
    });
    IMessageFilter* pOldFilter = nullptr;
    // A message filter can only be registered in a single-threaded apartment, so it is left out
    // when CoInitializeEx failed.
    const bool bFilter = SUCCEEDED(hrInit) && SUCCEEDED(::CoRegisterMessageFilter(&filter, &pOldFilter));
    {
        std::lock_guard<std::mutex> guard(shared->lock);
        shared->dwThreadId = ::GetCurrentThreadId();
    }
    // Drops the list when the owner asked for it; outside the lock, since the release is a call into
    // Explorer's process too.
    auto dropListIfAsked = [&shared] {
        bool bDrop = false;
        {
            std::lock_guard<std::mutex> guard(shared->lock);
            bDrop = shared->bDropList;
            shared->bDropList = false;
        }
        if (bDrop)
            shared->scan.Release();
    };
    for (;;) {
        // Waits for the owner's next job; an apartment's thread keeps its messages flowing meanwhile.
        ::MsgWaitForMultipleObjects(1, &shared->hWake, FALSE, INFINITE, QS_ALLINPUT);
        MSG msg;
        // The queue is emptied on each wake, because the wait reports only input that is new since
        // the last look. A wake may be for messages alone, so bStop and the stage decide below
        // whether there is work.
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            ::DispatchMessageW(&msg);
        ExplorerScanJob job;
        {
            std::lock_guard<std::mutex> guard(shared->lock);
            if (shared->bStop)
                break;
            if (shared->stage != Shared::Stage::Running)
                continue;
            job = shared->job;
        }
        // Before the pass this catches a request made before the worker picked up the job or too
        // late in the previous pass; the second call catches one made during this pass, so
        // bHasList already shows the list gone.
        dropListIfAsked();
        ExplorerScanResult result;
        shared->scan.Run(job, result);
        dropListIfAsked();
        std::lock_guard<std::mutex> guard(shared->lock);
        // Result and stage change under one lock, so TakeResult never finds Done with a result
        // still being written.
        shared->result = std::move(result);
        shared->bHasList = shared->scan.HasList();
        shared->stage = Shared::Stage::Done;
    }
    // The list has to go here, on the thread that created it and before CoUninitialize; left to
    // Shared's destructor, it could be released on the owner's thread.
    shared->scan.Release();
    {
        std::lock_guard<std::mutex> guard(shared->lock);
        shared->bHasList = false;
    }
    // Puts the previous filter back before this one, which lives on the stack, goes out of scope;
    // then the reference received at registration is released.
    if (bFilter)
        ::CoRegisterMessageFilter(pOldFilter, nullptr);
    if (pOldFilter)
        pOldFilter->Release();
    if (SUCCEEDED(hrInit))
        ::CoUninitialize();
    ::CloseHandle(shared->hWake);
    return 0;
}
