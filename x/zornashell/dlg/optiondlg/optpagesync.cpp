/*
 * Shows how much space the sync folder uses and offers the page's actions according to login and
 * disk type. StartSizeWorkers runs two threads on one shared SizeState: CalcSizeProc adds up the
 * file sizes, DisplaySizeProc posts the running total to the page, and OnFolderSize turns it into
 * text. Each thread holds its own reference to the state, so StopSizeWorkers can give up waiting
 * without pulling the state from under them. The folder filter, separate from all this, narrows
 * what the browser for the move shows.
 */
#include "dlg/optiondlg/optpagesync.h"

#include "common/filehlper.h"
#include "errorcheck/errorcheck.h"
#include "zorna/zorna_hlp.h"

#include <shlwapi.h>


namespace {

constexpr UINT IDS_LOGIN_FIRST = 189;
constexpr UINT IDS_USED_GB = 196;
constexpr UINT IDS_USED_MB = 274;
constexpr DWORD kDisplayIntervalMs = 100;
const wchar_t kComputerFolder[] = L"::{20D04FE0-3AEA-1069-A2D8-08002B30309D}";

}  // namespace

namespace {

// The callback EnumFolder runs during the measuring; returning FALSE is how a stop request ends
// the walk.
BOOL AddFileSize(LPCWSTR szFolder, LPCWSTR szName, const WIN32_FIND_DATAW& findData, LPVOID pUserData)
{
    auto* pState = static_cast<COptPageSync::SizeState*>(pUserData);
    if (pState->bStopSize)
        return FALSE;
    if ((findData.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        // The name is appended without a separator, so the folder has to arrive with its trailing
        // backslash.
        CString strPath(szFolder);
        strPath += szName;
        ULONGLONG ullSize = 0;
        // A file whose size cannot be read adds nothing, and the walk goes on.
        if (SUCCEEDED(GetFileSize64(strPath, &ullSize)))
            pState->ullSize += ullSize;
    }
    return TRUE;
}

DWORD WINAPI CalcSizeProc(LPVOID pParam)
{
    // Takes over the holder made by StartSuspended, so every return below gives up this thread's
    // reference to the state.
    std::unique_ptr<std::shared_ptr<COptPageSync::SizeState>> pHolder(
        static_cast<std::shared_ptr<COptPageSync::SizeState>*>(pParam));
    COptPageSync::SizeState& state = **pHolder;
    // The backslash is removed from a copy; the root test below still needs the state's own text
    // as it was given.
    CString strFolder = state.strFolder;
    ::PathRemoveBackslashW(strFolder.GetBuffer(strFolder.GetLength() + 1));
    strFolder.ReleaseBuffer();
    state.ullSize = 0;
    const DWORD dwAttributes = ::GetFileAttributesW(strFolder);
    if (dwAttributes == INVALID_FILE_ATTRIBUTES) {
        LogWrite(LOG_LEVEL_WARNING, __FILE__, __LINE__, L"ERROR_CHECK_BOOL:pathFolder.FileExists()");
        return 0;
    }
    if ((dwAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        LogWrite(LOG_LEVEL_WARNING, __FILE__, __LINE__, L"ERROR_CHECK_BOOL:pathFolder.IsDirectory()");
        return 0;
    }
    state.bDone = false;
    if (::PathIsRootW(state.strFolder)) {
        // A whole drive: its used space.
        ULARGE_INTEGER free = {}, total = {}, totalFree = {};
        if (::SHGetDiskFreeSpaceExW(state.strFolder, &free, &total, &totalFree)) {
            // Uses the free space of the whole drive, not the part open to this user, which a
            // quota can make smaller: 500 GB in total with 120 GB free gives 380 GB.
            state.ullSize = total.QuadPart - totalFree.QuadPart;
            state.bDone = true;
        }
        return 0;
    }
    EnumFolder(strFolder, AddFileSize, &state, TRUE, nullptr);
    state.bDone = true;
    return 0;
}

DWORD WINAPI DisplaySizeProc(LPVOID pParam)
{
    std::unique_ptr<std::shared_ptr<COptPageSync::SizeState>> pHolder(
        static_cast<std::shared_ptr<COptPageSync::SizeState>*>(pParam));
    COptPageSync::SizeState& state = **pHolder;
    while (!state.bStopDisplay) {
        // The flag is read before the size. CalcSizeProc sets it after its last change to the
        // total, so once it reads true, the size read next is the final one; in the reverse order
        // the last post could carry an older total.
        const bool bDone = state.bDone;
        const ULONGLONG ullSize = state.ullSize;
        // Posted, never sent: the page's thread may be waiting for this worker.
        ::PostMessageW(state.hPage, COptPageSync::WM_FOLDER_SIZE, static_cast<WPARAM>(ullSize & 0xFFFFFFFFu),
                       static_cast<LPARAM>(ullSize >> 32));
        if (bDone)
            break;
        ::Sleep(kDisplayIntervalMs);
    }
    return 0;
}

HANDLE StartSuspended(LPTHREAD_START_ROUTINE pfnProc, const std::shared_ptr<COptPageSync::SizeState>& pState)
{
    auto* pHolder = new std::shared_ptr<COptPageSync::SizeState>(pState);
    // On success the thread owns the holder and frees it when it runs, so a thread made here must
    // be resumed at some point. On failure the holder is freed here.
    HANDLE hThread = ::CreateThread(NULL, 0, pfnProc, pHolder, CREATE_SUSPENDED, NULL);
    if (hThread == NULL)
        delete pHolder;
    return hThread;
}

}  // namespace

// ---- Folder filter of the move's browser ----

STDMETHODIMP CFolderFilter::ShouldShow(IShellFolder* psf, PCIDLIST_ABSOLUTE, PCUITEMID_CHILD pidlItem)
{
    HRESULT hr = S_OK;
    CString strName;
    ASSERT(psf && pidlItem);
    if (psf == nullptr || pidlItem == nullptr)
        return S_FALSE;
    {
        // The inner block keeps these initialised locals out of scope at Exit0; C++ does not allow
        // a jump past their initialisation into their scope.
        STRRET str = {};
        LPWSTR pszName = nullptr;
        hr = psf->GetDisplayNameOf(pidlItem, SHGDN_FORPARSING, &str);
        ERROR_CHECK_COM(hr);
        hr = ::StrRetToStrW(&str, pidlItem, &pszName);
        ERROR_CHECK_COM(hr);
        strName = pszName;
        ::CoTaskMemFree(pszName);
    }
Exit0:
    // The Computer folder is no file system directory, so the test below would hide it, and with
    // it the way to the drives.
    if (strName.CompareNoCase(kComputerFolder) == 0)
        return S_OK;
    if (!strName.IsEmpty() && ::PathIsDirectoryW(strName)) {
        const int nDrive = ::PathGetDriveNumberW(strName);
        // Drive A is 0 and a path without a drive letter, such as a network share, is -1; both are
        // hidden. For D:\Data the number is 3, the root D:\, and the folder shows if that drive is
        // fixed.
        if (nDrive > 0) {
            WCHAR szRoot[4] = {};
            ::PathBuildRootW(szRoot, nDrive);
            if (::GetDriveTypeW(szRoot) == DRIVE_FIXED)
                return S_OK;
        }
    }
    return S_FALSE;
}

HRESULT CreateFolderFilter(IFolderFilter** ppObj)
{
    HRESULT hr = S_OK;
    ATL::CComObject<CFolderFilter>* pCFolderFilter = nullptr;
    ASSERT(ppObj);
    ERROR_CHECK_BOOLEX(ppObj, E_FAIL);
    *ppObj = nullptr;
    if (FAILED(ATL::CComObject<CFolderFilter>::CreateInstance(&pCFolderFilter))) {
        hr = E_FAIL;
        LogFormat(LOG_LEVEL_WARNING, __FILE__, __LINE__, L"ERROR_CHECK_COMEX hr = %x: pCFolderFilter", hr);
        goto Exit0;
    }
    // CreateInstance returns the object with a reference count of 0; this reference is the
    // caller's, who has to release it.
    pCFolderFilter->AddRef();
    *ppObj = pCFolderFilter;
Exit0:
    return hr;
}

// ---- The page ----

COptPageSync::COptPageSync() : COptPageSync(CZornahelper::Instance()) {}

COptPageSync::COptPageSync(CZornahelper& gateway) : CPropertyPageImpl(L"同期"), m_gateway(gateway)
{
    // These defaults can be replaced by other functions. This one captures the page's address, so
    // the page must stay where it was constructed.
    m_fnChooseFolder = [this](HWND hOwner, CString& strFolder) { return DefaultChooseFolder(hOwner, strFolder); };
    m_fnFileOperation = [](SHFILEOPSTRUCTW& op) { return ::SHFileOperationW(&op); };
    m_fnStartProgram = StartProgram;
    m_fnOpenSelective = OpenSelectiveSyncDlg;
    m_fnOpenFileFilter = OpenFileFilterDlg;
}

COptPageSync::~COptPageSync()
{
    StopSizeWorkers();
}

void COptPageSync::Load()
{
    m_strCurSyncPath = m_gateway.IsLogined() ? GetSyncRoot() : CString();
    SetDlgItemText(kPath, m_strCurSyncPath);
}

// The button is usable only when logged in with a plain folder. A virtual disk hides it, and so
// does being logged out, where the size field asks for a login instead.
void COptPageSync::RefreshMoveButton()
{
    ATL::CWindow btnMove = GetDlgItem(kMove);
    if (m_gateway.IsLogined()) {
        if (GetDiskType() != 0)
            btnMove.ShowWindow(SW_HIDE);
        else
            btnMove.EnableWindow(TRUE);
    } else {
        SetDlgItemText(kSize, LoadText(IDS_LOGIN_FIRST));
        btnMove.ShowWindow(SW_HIDE);
    }
}

void COptPageSync::StartSizeWorkers()
{
    if (!m_gateway.IsLogined()) {
        SetDlgItemText(kSize, L"");
        return;
    }
    ASSERT(0 == m_hThreadCalSize);
    ASSERT(0 == m_hThreadUpdateUI);
    // A measurement that has not been cleared by StopSizeWorkers keeps its handles; starting
    // another would overwrite them.
    if (m_hThreadCalSize != NULL || m_hThreadUpdateUI != NULL)
        return;
    ASSERT(!IsStrEmpty(m_strCurSyncPath));
    m_pSizeState = std::make_shared<SizeState>();
    m_pSizeState->strFolder = m_strCurSyncPath;
    m_pSizeState->hPage = m_hWnd;
    m_hThreadCalSize = StartSuspended(CalcSizeProc, m_pSizeState);
    if (m_hThreadCalSize == NULL) {
        ASSERT(0 != m_hThreadCalSize);
        return;
    }
    m_hThreadUpdateUI = StartSuspended(DisplaySizeProc, m_pSizeState);
    if (m_hThreadUpdateUI == NULL) {
        ASSERT(0 != m_hThreadUpdateUI);
        // The measuring thread is still suspended and would never end by itself. With the stop
        // flag set first, it is resumed only to finish and free its holder, so the wait in
        // StopSizeWorkers can succeed.
        m_pSizeState->bStopSize = true;
        ::ResumeThread(m_hThreadCalSize);
        StopSizeWorkers();
        return;
    }
    ::ResumeThread(m_hThreadCalSize);
    ::ResumeThread(m_hThreadUpdateUI);
}

// May be called repeatedly: OK, cancel, the window's destruction and the destructor all come here,
// and a call after the first finds neither state nor handles.
void COptPageSync::StopSizeWorkers()
{
    if (m_pSizeState) {
        m_pSizeState->bStopSize = true;
        m_pSizeState->bStopDisplay = true;
    }
    HANDLE handles[2];
    DWORD nCount = 0;
    for (HANDLE hThread : {m_hThreadCalSize, m_hThreadUpdateUI})
        if (hThread != NULL)
            handles[nCount++] = hThread;
    // The measuring stops between two files; one slow file (a network drive) must not hang the
    // sheet: after the wait the workers finish on their own with the state they share.
    if (nCount != 0 && ::WaitForMultipleObjects(nCount, handles, TRUE, kStopWaitMs) != WAIT_OBJECT_0)
        LogWrite(LOG_LEVEL_WARNING, __FILE__, __LINE__, L"COptPageSync: the size workers did not stop in time");
    // Closing a handle does not end its thread, so this also holds after a wait that timed out.
    for (DWORD i = 0; i < nCount; ++i)
        ::CloseHandle(handles[i]);
    m_hThreadCalSize = NULL;
    m_hThreadUpdateUI = NULL;
    m_pSizeState.reset();
}

LRESULT COptPageSync::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
{
    m_fontScaler.Attach(ATL::_AtlBaseModule.GetResourceInstance(), m_hWnd, IDD, 96.0);
    // Load comes first, because the size workers measure the path it puts into m_strCurSyncPath.
    Load();
    RefreshMoveButton();
    StartSizeWorkers();
    if (GetRegString(L"SyncRoot", L"", FALSE).IsEmpty())
        GetDlgItem(kSelective).EnableWindow(FALSE);
    return TRUE;
}

LRESULT COptPageSync::OnDestroy(UINT, WPARAM, LPARAM, BOOL& bHandled)
{
    StopSizeWorkers();
    m_fontScaler.Detach();
    bHandled = FALSE;
    return 0;
}

LRESULT COptPageSync::OnRefreshMove(UINT, WPARAM, LPARAM, BOOL&)
{
    RefreshMoveButton();
    return 0;
}

LRESULT COptPageSync::OnFolderSize(UINT, WPARAM wParam, LPARAM lParam, BOOL&)
{
    // Joins the two halves that DisplaySizeProc split, since WPARAM and LPARAM have only 32 bits
    // in a 32-bit process. 5 GB (0x140000000) arrives as 0x40000000 and 1. The DWORD casts keep
    // sign extension out of the result.
    const ULONGLONG ullSize = (static_cast<ULONGLONG>(static_cast<DWORD>(lParam)) << 32) | static_cast<DWORD>(wParam);
    const double dMB = static_cast<double>(ullSize) / 1024 / 1024;
    CString strText;
    // 5368709120 bytes are 5120 MB and show as 5 GB; exactly 1024 MB still shows in MB.
    if (dMB > 1024)
        strText.Format(LoadText(IDS_USED_GB), dMB / 1024);
    else
        strText.Format(LoadText(IDS_USED_MB), dMB);
    SetDlgItemText(kSize, strText);
    return 0;
}

LRESULT COptPageSync::OnMove(WORD, WORD, HWND, BOOL&)
{
    MoveSyncFolder();
    return 0;
}

LRESULT COptPageSync::OnSelective(WORD, WORD, HWND, BOOL&)
{
    m_fnOpenSelective(::GetActiveWindow());
    return 0;
}

LRESULT COptPageSync::OnFileFilter(WORD, WORD, HWND, BOOL&)
{
    m_fnOpenFileFilter(::GetActiveWindow());
    return 0;
}

int COptPageSync::OnSetActive()
{
    // The button stays disabled until the posted message brings RefreshMoveButton, which looks at
    // login and disk type afresh.
    GetDlgItem(kMove).EnableWindow(FALSE);
    PostMessage(WM_REFRESH_MOVE);
    return 0;
}

BOOL COptPageSync::OnKillActive()
{
    // The shell is still copying: the page stays.
    return m_bMoving ? TRUE : FALSE;
}

int COptPageSync::OnApply()
{
    // Ends the measuring while the page's window still exists.
    StopSizeWorkers();
    DDX_Text(kPath, m_strCurSyncPath, TRUE);
    return PSNRET_NOERROR;
}

void COptPageSync::OnReset()
{
    StopSizeWorkers();
}
