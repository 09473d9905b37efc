/*
 * Adds the program's entries to Explorer's context menu and carries out the chosen one. Initialize
 * takes in either a folder background or the list of selected paths; QueryContextMenu then asks
 * the main program over RPC which entries apply and inserts them. Each command is stored in
 * m_commands under its offset from Explorer's first id, and InvokeCommand and GetCommandString
 * look it up by that offset. The share state and ids fetched while the menu is built are used
 * again when the command runs. Ending a share and ejecting the disk run on worker threads, at most
 * one of each kind per process.
 */
#include "contextmenu/contextmenuimpl.h"

#include "common/filehlper.h"
#include "errorcheck/errorcheck.h"
#include "rpc/ipc/ipc.h"
#include "rpc/shellextrpc.h"
#include "shellexthlp.h"
#include "zorna/zorna_hlp.h"

#include <atlpath.h>

#include <shellapi.h>
#include <shlwapi.h>

#include <mutex>
#include <new>
#include <tuple>
#include <utility>

namespace {

// The bitmap size of menu items everywhere but on Windows 7, which draws them at the small-icon
// size.
constexpr int kMenuBitmapSize = 13;

struct CommandText {
    int nCommand;
    UINT nHelpId;
};
// GetCommandString searches this table, and a command without a row gets an empty help text. A new
// command needs a row here as well as a case in InvokeCommand.
const CommandText kHelpTexts[] = {
    {kCommandShare, IDS_HELP_SHARE},       {kCommandPublink, IDS_MENU_PUBLINK}, {kCommandSync, IDS_HELP_SYNC},
    {kCommandPriority, IDS_MENU_PRIORITY}, {kCommandHistory, IDS_HELP_HISTORY}, {kCommandEject, IDS_HELP_EJECT},
    {kCommandSyncHelper, IDS_HELP_SYNCHELPER}, {kCommandRestore, IDS_MENU_RESTORE},
};

// Each flag is 1 from the moment StartWorkerOnce claims it until the worker's last step, or until
// a failed start gives it back. They are shared by all menu objects in the process, hence the
// interlocked access.
volatile LONG g_lExitShareRunning = 0;
volatile LONG g_lPopupDiskRunning = 0;

bool IsWindows7()
{
    OSVERSIONINFOW version = {};
    // GetVersionExW fails unless the size is set first. A failed call counts as "not Windows 7",
    // whose version is 6.1.
    version.dwOSVersionInfoSize = sizeof(version);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    const BOOL bRead = ::GetVersionExW(&version);
#pragma GCC diagnostic pop
    return bRead && version.dwMajorVersion == 6 && version.dwMinorVersion == 1;
}

// The menu bitmaps, each loaded once per process and size and kept until the module goes.
class CMenuBitmaps {
public:
    ~CMenuBitmaps()
    {
        for (auto& entry : m_bitmaps)
            ::DeleteObject(entry.second);
    }

    // The cache keeps ownership: menu items only borrow the handle, and callers must not delete
    // it. A failed load returns null and is not stored, so the next call tries again.
    HBITMAP Get(UINT nId, int cx, int cy)
    {
        // Held across lookup and load, so two threads cannot load the same picture twice and lose
        // one handle.
        std::lock_guard<std::mutex> lock(m_lock);
        const Key key{nId, cx, cy};
        auto it = m_bitmaps.find(key);
        if (it != m_bitmaps.end())
            return it->second;
        HBITMAP hBitmap = static_cast<HBITMAP>(
            ::LoadImageW(_AtlBaseModule.GetResourceInstance(), MAKEINTRESOURCEW(nId), IMAGE_BITMAP, cx, cy,
                         LR_LOADTRANSPARENT));
        if (hBitmap)
            m_bitmaps.emplace(key, hBitmap);
        return hBitmap;
    }

private:
    struct Key {
        UINT nId;
        int cx;
        int cy;
        // Orders by id, then width, then height, so the same picture at 13 x 13 and at 16 x 16
        // takes two entries.
        bool operator<(const Key& other) const
        {
            return std::make_tuple(nId, cx, cy) < std::make_tuple(other.nId, other.cx, other.cy);
        }
    };
    std::mutex m_lock;
    std::map<Key, HBITMAP> m_bitmaps;
};

CMenuBitmaps& MenuBitmaps()
{
    // Built on the first call; the destructor that deletes the bitmaps runs with the module's
    // other static objects.
    static CMenuBitmaps s_bitmaps;
    return s_bitmaps;
}

CString LoadText(UINT nId)
{
    CString strText;
    strText.LoadString(nId);
    return strText;
}

BOOL IsFolder(const CString& strPath) { return ::PathIsDirectoryW(strPath) ? TRUE : FALSE; }

void ExitShareWorker(void* pArg)
{
    // The worker owns this copy, made by StartWorkerOnce, and must delete it.
    CString* pFileId = static_cast<CString*>(pArg);
    {
        CTraceStack trace(__FILE__, __LINE__, L"CContextMenuImpl::_ThreadExitShare()", nullptr, nullptr, TRUE);
        RpcExitShare(*pFileId);
    }
    // The flag is cleared last, after the request, the trace and the string are done with, so a
    // second worker cannot start while this one still uses them.
    delete pFileId;
    ::InterlockedExchange(&g_lExitShareRunning, 0);
}

void PopupDiskWorker(void* pArg)
{
    CString* pDrive = static_cast<CString*>(pArg);
    {
        CTraceStack trace(__FILE__, __LINE__, L"CContextMenuImpl::_ThreadPopupDisk()", nullptr, nullptr, TRUE);
        const HRESULT hr = RpcPopupDisk();
        // No server means the main program is not there to eject the disk, so it is started with
        // the request on its command line: "V:\" becomes "-PopupDisk V". An empty drive text gives
        // a blank in place of the letter.
        if (hr == RPC_E_SERVER_DIED) {
            CString strSwitch;
            strSwitch.Format(L"-PopupDisk %c", pDrive->IsEmpty() ? L' ' : (*pDrive)[0]);
            const BOOL bRet = StartMainProgram(strSwitch);
            ASSERT(bRet);
        } else {
            ASSERT((((HRESULT)(hr)) >= 0));
        }
    }
    delete pDrive;
    ::InterlockedExchange(&g_lPopupDiskRunning, 0);
}

// Starts a worker on an owned copy of the text while no worker of its kind runs.
void StartWorkerOnce(volatile LONG& lRunning, void (*pfnWork)(void*), const CString& strArg)
{
    // Test and claim are one atomic step, so of two threads arriving together only one goes on.
    if (::InterlockedCompareExchange(&lRunning, 1, 0) != 0)
        return;  // the first one still runs
    // The worker may outlive the caller's string, so it gets a copy of its own. A failed
    // allocation gives null and is treated as a failed start.
    CString* pArg = new (std::nothrow) CString(strArg);
    const BOOL bStarted = pArg && StartModuleWorker(pfnWork, pArg, THREAD_PRIORITY_IDLE);
    ASSERT(bStarted);
    // No worker will run to clean up, so the copy and the flag are given back here; a flag left at
    // 1 would block this command for the rest of the process.
    if (!bStarted) {
        delete pArg;
        ::InterlockedExchange(&lRunning, 0);
    }
}

}  // namespace

// Inserts items one after another into one menu. Each inserter has its own position, but nNextId
// is a reference: the outer menu and the popup draw from one counter, so no id is given out twice.
struct CContextMenuImpl::Inserter {
    HMENU hMenu;
    UINT nPosition;
    UINT& nNextId;
    UINT nLastId;
    UINT nFirstId;
    std::map<UINT, int>& commands;
    int cx;
    int cy;

    // Inserts a text item (with its command, or a submenu) and returns whether it was inserted.
    bool Add(UINT nTextId, int nCommand, UINT nBitmapId, bool bGrayed, HMENU hSubMenu = nullptr)
    {
        if (nNextId > nLastId)
            return false;  // Explorer gave no more ids
        CString strText = LoadText(nTextId);
        MENUITEMINFOW mii = {};
        mii.cbSize = sizeof(mii);
        mii.fMask = MIIM_STRING | MIIM_ID | (hSubMenu ? MIIM_SUBMENU : 0);
        mii.wID = nNextId;
        mii.hSubMenu = hSubMenu;
        // The structure wants a writable pointer, so the text's buffer is borrowed for the call
        // and handed back right after it.
        mii.dwTypeData = strText.GetBuffer();
        const BOOL bInserted = ::InsertMenuItemW(hMenu, nPosition, TRUE, &mii);
        strText.ReleaseBuffer();
        // Position and id have not moved yet, so the next item simply takes this place.
        if (!bInserted)
            return false;
        // This call and the bitmap call below address the item by position, so both must come
        // before nPosition moves on.
        if (bGrayed)
            ::EnableMenuItem(hMenu, nPosition, MF_BYPOSITION | MF_GRAYED);
        // A missing picture does not fail the item; it just appears without one.
        HBITMAP hBitmap = MenuBitmaps().Get(nBitmapId, cx, cy);
        if (hBitmap)
            ::SetMenuItemBitmaps(hMenu, nPosition, MF_BYPOSITION, hBitmap, hBitmap);
        // Stored by offset, because that is what Explorer passes back. With a first id of 100, the
        // separator takes 100, the root entry 101 and the first popup item 102, stored under 2.
        // The root passes -1, as it only opens the submenu.
        if (nCommand >= 0)
            commands[nNextId - nFirstId] = nCommand;
        ++nPosition;
        ++nNextId;
        return true;
    }

    bool AddSeparator()
    {
        if (nNextId > nLastId)
            return false;
        // The separator uses up an id too, although no command is stored for it.
        if (!::InsertMenuW(hMenu, nPosition, MF_BYPOSITION | MF_SEPARATOR, nNextId, nullptr))
            return false;
        ++nPosition;
        ++nNextId;
        return true;
    }
};

CContextMenuImpl::CContextMenuImpl()
    : m_bBackground(FALSE), m_bSyncRoot(FALSE), m_hrShareState(S_OK), m_nBitmapWidth(kMenuBitmapSize),
      m_nBitmapHeight(kMenuBitmapSize)
{
}

// Exchanging 0 for 0 changes nothing and serves as an atomic read; IsPopupDiskRunning does the
// same.
BOOL CContextMenuImpl::IsExitShareRunning() { return ::InterlockedCompareExchange(&g_lExitShareRunning, 0, 0) != 0; }

BOOL CContextMenuImpl::IsPopupDiskRunning() { return ::InterlockedCompareExchange(&g_lPopupDiskRunning, 0, 0) != 0; }

STDMETHODIMP CContextMenuImpl::Initialize(PCIDLIST_ABSOLUTE pidlFolder, IDataObject* pdtobj, HKEY)
{
    HRESULT hr = E_FAIL;
    BOOL bRet = FALSE;

    if (IsWindows7()) {
        m_nBitmapWidth = ::GetSystemMetrics(SM_CXSMICON);
        m_nBitmapHeight = ::GetSystemMetrics(SM_CYSMICON);
    }
    {
        // Loads the root entry's picture ahead of time; QueryContextMenu then finds it in the
        // cache. A failed load does not stop the initialisation.
        HBITMAP m_hMenuItemPrefixIcon = MenuBitmaps().Get(IDB_MENU_ROOT, m_nBitmapWidth, m_nBitmapHeight);
        ASSERT(m_hMenuItemPrefixIcon);
    }

    m_strBackgroundFolder.Empty();
    m_bBackground = FALSE;
    // With a folder given, the menu is for that folder's background and the data object is not
    // read.
    if (pidlFolder) {
        wchar_t szFolder[MAX_PATH] = {};
        bRet = ::SHGetPathFromIDListW(pidlFolder, szFolder);
        ERROR_CHECK_BOOLEX(bRet, E_FAIL);
        m_strBackgroundFolder = szFolder;
        m_bBackground = TRUE;
        // hr still holds its initial E_FAIL here, so success is returned directly and not through
        // Exit0.
        return S_OK;
    }

    hr = ReadDropPaths(pdtobj, m_FileList);
    if (hr == DROPLIST_E_UNLOCKABLE)
        return E_INVALIDARG;
    ERROR_CHECK_COM(hr);

    // The sync folder itself (its drive, for a virtual disk) gets the eject item.
    m_bSyncRoot = m_FileList.size() == 1 && IsSyncRootFolder(m_FileList[0]);
    // An empty selection is refused, so after success on this path the list holds at least one
    // item.
    hr = m_FileList.empty() ? E_FAIL : S_OK;
Exit0:
    return hr;
}

BOOL CContextMenuImpl::ShouldShowMenu() const
{
    // Without the program (no server) the menu is offered for anything in the sync folder.
    auto bQualifies = [](const CString& strPath) {
        // An item qualifies when the program answers that it is not filtered. Any other failed
        // request, such as one past the deadline, does not qualify it.
        int nFiltered = 0;
        const HRESULT hr = RpcIsFilterPath(strPath, nFiltered);
        return (hr == S_OK && nFiltered == 0) || hr == RPC_E_SERVER_DIED;
    };
    // Decided from what Initialize found, without asking the program.
    if (m_bSyncRoot)
        return TRUE;
    if (m_bBackground)
        return IsUnderSyncRoot(m_strBackgroundFolder, TRUE) && bQualifies(m_strBackgroundFolder);
    // One qualifying item is enough for the whole selection. The test for the sync folder comes
    // first, so items outside it cost no request.
    for (const CString& strItem : m_FileList) {
        if (IsUnderSyncRoot(strItem, FALSE) && bQualifies(strItem))
            return TRUE;
    }
    return FALSE;
}

STDMETHODIMP CContextMenuImpl::QueryContextMenu(HMENU hmenu, UINT indexMenu, UINT idCmdFirst, UINT idCmdLast,
                                                UINT uFlags)
{
    // However many items are selected, their requests together hold Explorer's thread at most
    // this long; items not answered by then count as failed requests.
    const CShellRequestDeadline deadline;
    // Empties what an earlier query left, so InvokeCommand cannot act on the share data of another
    // menu.
    m_FileId.Empty();
    m_Sid.Empty();
    m_Email.Empty();
    m_strSelectedPath.Empty();
    m_hrShareState = S_OK;
    // With CMF_DEFAULTONLY Explorer wants only the default item, and there is none here. The 0 in
    // the result says that no ids were used.
    if ((uFlags & CMF_DEFAULTONLY) || !ShouldShowMenu())
        return MAKE_HRESULT(SEVERITY_SUCCESS, FACILITY_NULL, 0);

    m_commands.clear();
    UINT nNextId = idCmdFirst;
    Inserter menu{hmenu, indexMenu, nNextId, idCmdLast, idCmdFirst, m_commands, m_nBitmapWidth, m_nBitmapHeight};
    if (!menu.AddSeparator())
        return MAKE_HRESULT(SEVERITY_SUCCESS, FACILITY_NULL, 0);
    HMENU hPopup = ::CreatePopupMenu();
    if (!hPopup)
        return E_FAIL;
    // An inserted popup belongs to hmenu and is destroyed with it; one that could not be inserted
    // has no owner and must be destroyed here.
    if (!menu.Add(IDS_MENU_ROOT, -1, IDB_MENU_ROOT, false, hPopup)) {
        ::DestroyMenu(hPopup);
        // The separator is already in the menu, so its id is still reported as used.
        return MAKE_HRESULT(SEVERITY_SUCCESS, FACILITY_NULL, nNextId - idCmdFirst);
    }

    // Starts at position 0 of the popup but goes on with the same id counter.
    Inserter popup{hPopup, 0, nNextId, idCmdLast, idCmdFirst, m_commands, m_nBitmapWidth, m_nBitmapHeight};
    const bool bOneItem = IsSingleItem() && !m_bSyncRoot;
    const bool bOneFile = bOneItem && !IsFolder(m_FileList[0]);
    if (bOneItem)
        AddShareItem(popup);
    if (bOneFile) {
        m_strSelectedPath = m_FileList[0];
        popup.Add(IDS_MENU_HISTORY, kCommandHistory, IDB_MENU_HISTORY, false);
    }
    // A public link needs a file of the user's own that is in the online space.
    int nFlags = 0;
    // The tests on the path come first and the state query last, so it is made only for a single
    // file outside "sharebox".
    if (IsSingleItem() && m_FileList[0].Find(L"sharebox") < 0 && !IsFolder(m_FileList[0]) &&
        QueryFileStateByPath(m_FileList[0], nFlags) == S_OK && IsOnServerState(nFlags))
        popup.Add(IDS_MENU_PUBLINK, kCommandPublink, IDB_MENU_PUBLINK, false);
    popup.Add(IDS_MENU_RESTORE, kCommandRestore, IDB_MENU_RESTORE, false);
    popup.Add(IDS_MENU_SYNC, kCommandSync, IDB_MENU_SYNC, false);
    // The state is queried again because the query above is skipped for some files.
    if (bOneFile && QueryFileStateByPath(m_FileList[0], nFlags) == S_OK && IsSyncingState(nFlags))
        popup.Add(IDS_MENU_PRIORITY, kCommandPriority, IDB_MENU_PRIORITY, false);

    // Eject goes into the outer menu, beside the popup, and is greyed while an earlier eject still
    // runs.
    if (m_bSyncRoot)
        menu.Add(IDS_MENU_EJECT, kCommandEject, IDB_MENU_SYNC, IsPopupDiskRunning() != FALSE);
    // Explorer reads this number from the code part of the result and numbers the next handler's
    // items after it: ids 100 to 106 leave nNextId at 107 and give 7.
    const UINT nUsed = nNextId - idCmdFirst;
    menu.AddSeparator();
    return MAKE_HRESULT(SEVERITY_SUCCESS, FACILITY_NULL, nUsed);
}

void CContextMenuImpl::AddShareItem(Inserter& popup)
{
    // The result is the share state itself, kept because the items below all carry kCommandShare:
    // InvokeCommand tells them apart only by m_hrShareState.
    m_hrShareState = RpcQueryInfoForShareFile(m_FileList[0], m_FileId, m_Sid, m_Email);
    switch (m_hrShareState) {
    case SHARESTATE_SHAREABLE:
        ASSERT(!IsStrEmpty(m_FileId) && !IsStrEmpty(m_Sid) && !IsStrEmpty(m_Email));
        popup.Add(IDS_MENU_SHARE, kCommandShare, IDB_MENU_SHARE, false);
        break;
    case SHARESTATE_NOTONSERVER:
        ASSERT(IsStrEmpty(m_FileId));
        popup.Add(IDS_MENU_SHARE_NOTONSERVER, kCommandShare, IDB_MENU_SHARE, true);
        break;
    case SHARESTATE_SHARED:
        ASSERT(!IsStrEmpty(m_FileId));
        popup.Add(IDS_MENU_EXITSHARE, kCommandShare, IDB_MENU_EXITSHARE, false);
        break;
    case SHARESTATE_RESTRICTED:
        // Other accounts' shared folders lie under "\sharebox": no share item there.
        if (!IsPathUnder(MakeSyncRootRelativePath(m_FileList[0]), L"\\sharebox", TRUE)) {
            ASSERT(IsStrEmpty(m_FileId));
            popup.Add(IDS_MENU_SHARE_RESTRICTED, kCommandShare, IDB_MENU_SHARE, true);
        }
        break;
    case SHARESTATE_UNREGISTERED:
        ASSERT(!IsStrEmpty(m_FileId));
        popup.Add(IDS_MENU_SHARE_UNREGISTERED, kCommandShare, IDB_MENU_SHARE, false);
        break;
    // A failed or unanswered request lands here and leaves the menu without a share item.
    default:
        break;
    }
}

STDMETHODIMP CContextMenuImpl::InvokeCommand(CMINVOKECOMMANDINFO* pici)
{
    HRESULT hr = S_OK;
    // A value in the high word means lpVerb points to a verb's name; only numeric offsets are
    // accepted.
    if (!pici || HIWORD(reinterpret_cast<UINT_PTR>(pici->lpVerb)) != 0)
        return E_INVALIDARG;
    // The low word is the offset from idCmdFirst, the same key Inserter::Add stored.
    const auto it = m_commands.find(LOWORD(reinterpret_cast<UINT_PTR>(pici->lpVerb)));
    if (it == m_commands.end())
        return E_INVALIDARG;
    switch (it->second) {
    case kCommandShare:
        // Ending a share only ends it; the share settings are not opened as well.
        if (m_hrShareState == SHARESTATE_SHARED)
            StartExitShareWorker();
        else if (m_hrShareState == SHARESTATE_RESTRICTED)
            ShowRestrictionMessage();
        else
            RpcShareFileSetting(m_FileId, m_Sid, m_Email);
        break;
    case kCommandPublink:
        ASSERT(m_FileList.size() == 1);
        if (!m_FileList.empty()) {
            hr = RpcPubOutLink(m_FileList[0]);
            ERROR_CHECK_COMEX(hr, hr);
        }
        break;
    case kCommandSync: {
        // The mutex exists only while an instance of the main program holds it open, so opening it
        // is just a probe and the handle is closed at once. A running program is asked to sync;
        // otherwise it is started.
        HANDLE hMutex = ::OpenMutexW(SYNCHRONIZE, FALSE, GetInstanceMutexName());
        if (hMutex) {
            ::CloseHandle(hMutex);
            hr = RpcSnapshotSync(L"null");
            ASSERT((((HRESULT)(hr)) >= 0));
        } else {
            OpenMainProgram();
        }
        break;
    }
    case kCommandPriority:
        // QueryContextMenu sets this path when exactly one file is selected, the only case in
        // which the priority and history items are added.
        RpcPriorityTask(m_strSelectedPath);
        break;
    case kCommandHistory:
        RpcShowHistoryDlg(m_strSelectedPath);
        break;
    case kCommandEject:
        StartPopupDiskWorker();
        break;
    case kCommandSyncHelper:
        hr = RpcSyncHelper();
        ERROR_CHECK_COMEX(hr, hr);
        break;
    case kCommandRestore:
        hr = RpcFindDelFile();
        ERROR_CHECK_COMEX(hr, hr);
        break;
    default:
        ASSERT(0);
        break;
    }
Exit0:
    // Failed commands are logged, not reported to Explorer.
    return S_OK;
}

void CContextMenuImpl::ShowRestrictionMessage() const
{
    if (m_FileList.empty())
        return;
    CString strText;
    // The string-table text is itself the format, so the only placeholder it may hold is one for
    // the name, a wide string.
    strText.Format(LoadText(IsFolder(m_FileList[0]) ? IDS_SHARE_FOLDER_RESTRICTED : IDS_SHARE_FILE_SHARED),
                   GetFileName(m_FileList[0]).GetString());
    ::MessageBoxW(::GetActiveWindow(), strText, LoadText(IDS_MESSAGE_CAPTION),
                  MB_ICONINFORMATION | MB_SETFOREGROUND | MB_TOPMOST);
}

void CContextMenuImpl::StartExitShareWorker()
{
    ASSERT(1 == m_FileList.size());
    // The id comes from the query made while the menu was built; StartWorkerOnce copies it for the
    // worker.
    StartWorkerOnce(g_lExitShareRunning, ExitShareWorker, m_FileId);
}

void CContextMenuImpl::StartPopupDiskWorker()
{
    // An early way out only; the atomic claim in StartWorkerOnce decides when two calls get past
    // this point.
    if (IsPopupDiskRunning()) {
        ASSERT(0 == IsPopupDiskRunning());
        return;
    }
    ASSERT(1 == m_FileList.size());
    if (m_FileList.size() != 1)
        return;
    CPath pathDisk(m_FileList[0]);
    // "V:" is not a root path but "V:\" is. The worker later takes the drive letter from the first
    // character.
    pathDisk.AddBackslash();
    ASSERT(pathDisk.FileExists() && pathDisk.IsRoot());
    StartWorkerOnce(g_lPopupDiskRunning, PopupDiskWorker, pathDisk.m_strPath);
}

STDMETHODIMP CContextMenuImpl::GetCommandString(UINT_PTR idCmd, UINT uType, UINT*, CHAR* pszName, UINT cchMax)
{
    const auto it = m_commands.find(static_cast<UINT>(idCmd));
    if (it == m_commands.end())
        return E_INVALIDARG;
    if (!pszName || cchMax == 0)
        return S_OK;
    CString strText;
    // GCS_HELPTEXTA is 1 and GCS_HELPTEXTW is 5, so this one bit catches both. The verb requests
    // (0 and 4) and validation requests (2 and 6) lack it and keep the empty text.
    if (uType & GCS_HELPTEXTA) {
        for (const CommandText& entry : kHelpTexts) {
            if (entry.nCommand == it->second)
                strText = LoadText(entry.nHelpId);
        }
    }
    // Verbs and validation get an empty text, never a buffer left as it was.
    if (uType & GCS_UNICODE) {
        // For the Unicode requests the buffer really holds wide characters, and cchMax counts
        // those. The copy is cut to fit and terminated.
        lstrcpynW(reinterpret_cast<LPWSTR>(pszName), strText, static_cast<int>(cchMax));
    } else {
        // This first call only measures, terminator included because the length is given as -1. If
        // it fails, the one zero byte in the vector stands for an empty text.
        const int cb = ::WideCharToMultiByte(CP_THREAD_ACP, 0, strText, -1, nullptr, 0, nullptr, nullptr);
        std::vector<char> ansi(static_cast<size_t>(cb > 0 ? cb : 1), '\0');
        if (cb > 0)
            ::WideCharToMultiByte(CP_THREAD_ACP, 0, strText, -1, ansi.data(), cb, nullptr, nullptr);
        // Cut on a character boundary so a double-byte character is never split.
        const char* p = ansi.data();
        UINT nBytes = 0;
        while (p[nBytes]) {
            // A lead byte right before the terminator counts as a single byte, so the loop cannot
            // step over the end.
            const UINT nChar = ::IsDBCSLeadByteEx(CP_THREAD_ACP, static_cast<BYTE>(p[nBytes])) && p[nBytes + 1] ? 2 : 1;
            // Equality stops too, which keeps a byte for the terminator: with cchMax 4 and two
            // double-byte characters, 2 + 2 reaches 4, so only the first one is copied.
            if (nBytes + nChar >= cchMax)
                break;
            nBytes += nChar;
        }
        memcpy(pszName, p, nBytes);
        pszName[nBytes] = '\0';
    }
    return S_OK;
}

STDMETHODIMP CContextMenuImpl::HandleMenuMsg(UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    // Both message handlers end in E_NOTIMPL; the items are plain texts with bitmaps, which the
    // system draws itself.
    return HandleMenuMsg2(uMsg, wParam, lParam, nullptr);
}

STDMETHODIMP CContextMenuImpl::HandleMenuMsg2(UINT, WPARAM, LPARAM, LRESULT*) { return E_NOTIMPL; }
