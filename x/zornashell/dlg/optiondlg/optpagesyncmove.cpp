// Moving the sync folder: choosing the new folder, copying the files there and restarting the
// program on it.
#include "dlg/optiondlg/optpagesync.h"

#include "common/filehlper.h"
#include "common/folderidentity.h"
#include "dlg/sendtodlg.h"
#include "errorcheck/errorcheck.h"
#include "zornahelper/zornastate.h"
#include "zornashell_hlp.h"

#include <shlwapi.h>

#include <vector>

namespace {

constexpr UINT IDS_BROWSE_TITLE = 184;
constexpr UINT IDS_BROWSE_OK = 185;
constexpr UINT IDS_NO_SPACE = 186;
constexpr UINT IDS_MOVE_WARNING = 187;
constexpr UINT IDS_MOVE_FAILED = 188;
constexpr UINT IDS_SYNCING = 190;
constexpr UINT IDS_MOVED = 191;
constexpr UINT IDS_NESTED = 192;
constexpr UINT IDS_NOT_EMPTY = 272;
// The new dialog style needs COM initialised on the calling thread as a single-threaded apartment,
// which ChooseNewFolder does before it runs the chooser.
constexpr UINT kBrowseFlags = BIF_RETURNONLYFSDIRS | BIF_DONTGOBELOWDOMAIN | BIF_NEWDIALOGSTYLE;

// Takes off the whole run of backslashes at the end, so that "D:\Data" and "D:\Data\\" compare
// equal and a wildcard or a name can be appended with exactly one backslash. A path of backslashes
// only comes out empty.
CString WithoutTrailingBackslash(CString strPath)
{
    while (strPath.GetLength() > 0 && strPath[strPath.GetLength() - 1] == L'\\')
        strPath.Delete(strPath.GetLength() - 1);
    return strPath;
}

// A list of one path as the shell's file operations read it: the path, then two zero characters.
std::vector<wchar_t> DoubleZeroList(const CString& strPath)
{
    // "D:\A" gives six elements: four characters and two zeros. The second zero ends the list;
    // without it the shell would read on past the buffer for another path.
    std::vector<wchar_t> list(strPath.GetString(), strPath.GetString() + strPath.GetLength());
    list.push_back(L'\0');
    list.push_back(L'\0');
    return list;
}

bool IsDirectory(LPCWSTR szPath)
{
    const DWORD dwAttributes = ::GetFileAttributesW(szPath);
    // INVALID_FILE_ATTRIBUTES has every bit set, the directory bit included, so a missing path
    // would pass as a directory without the first test.
    return dwAttributes != INVALID_FILE_ATTRIBUTES && (dwAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

}  // namespace

CString MakeChangeDirCommandLine(LPCWSTR szNewFolder)
{
    CString strArgument(szNewFolder);
    if (!strArgument.IsEmpty() && strArgument[strArgument.GetLength() - 1] == L'\\')
        strArgument += L'\\';
    CString strCommandLine;
    // The leading space leaves the program-name position of the command line empty; without it the
    // usual argument parsing would take "-ChangeDir" for the program's name and not for its first
    // argument.
    strCommandLine.Format(L" -ChangeDir \"%s\"", strArgument.GetString());
    return strCommandLine;
}

int CALLBACK COptPageSync::BrowseCallback(HWND hWnd, UINT uMsg, LPARAM lParam, LPARAM lpData)
{
    HRESULT hr = S_OK;
    // The page's own pointer comes back here because DefaultChooseFolder put it into bi.lParam;
    // the callback is static and has no other way to reach LoadText.
    auto* pThis = reinterpret_cast<COptPageSync*>(lpData);
    ASSERT(pThis);
    switch (uMsg) {
    case BFFM_INITIALIZED:
        ::SetWindowTextW(hWnd, LoadText(IDS_BROWSE_OK));
        break;
    case BFFM_SELCHANGED: {
        WCHAR szPath[MAX_PATH] = {};
        const BOOL bPath = ::SHGetPathFromIDListW(reinterpret_cast<PCIDLIST_ABSOLUTE>(lParam), szPath);
        // OK is enabled only for an existing file-system folder that is not a drive's root: "E:\"
        // leaves it disabled, "E:\Data" enables it. A virtual folder has no path and fails on the
        // first term.
        const BOOL bOk = bPath && ::PathIsDirectoryW(szPath) && !::PathIsRootW(szPath);
        ::SendMessageW(hWnd, BFFM_ENABLEOK, 0, bOk);
        break;
    }
    case BFFM_IUNKNOWN: {
        IUnknown* pUnknown = reinterpret_cast<IUnknown*>(lParam);
        ATL::CComPtr<IFolderFilterSite> pSite;
        ATL::CComPtr<IFolderFilter> pFilter;
        // The pointer may be null, as when the dialog is going away; there is then no site to give
        // a filter to.
        if (pUnknown == nullptr)
            break;
        hr = pUnknown->QueryInterface(IID_PPV_ARGS(&pSite));
        ERROR_CHECK_COM(hr);
        hr = CreateFolderFilter(&pFilter);
        ERROR_CHECK_COM(hr);
        hr = pSite->SetFilter(pFilter);
        ERROR_CHECK_COM(hr);
        break;
    }
    default:
        break;
    }
Exit0:
    (void)hr;
    return 0;
}

bool COptPageSync::DefaultChooseFolder(HWND hOwner, CString& strFolder)
{
    HRESULT hr = S_OK;
    bool bChosen = false;
    LPITEMIDLIST pidlRoot = nullptr;
    const CString strTitle = LoadText(IDS_BROWSE_TITLE);
    hr = ::SHGetSpecialFolderLocation(NULL, CSIDL_DRIVES, &pidlRoot);
    ERROR_CHECK_COM(hr);
    {
        // These variables live in their own block because the check above may jump to Exit0, and
        // C++ does not allow a jump past an initialisation into its scope.
        BROWSEINFOW bi = {};
        bi.hwndOwner = hOwner;
        bi.pidlRoot = pidlRoot;
        bi.lpszTitle = strTitle;
        bi.ulFlags = kBrowseFlags;
        bi.lpfn = BrowseCallback;
        bi.lParam = reinterpret_cast<LPARAM>(this);
        LPITEMIDLIST pidl = ::SHBrowseForFolderW(&bi);
        if (pidl != nullptr) {
            WCHAR szPath[MAX_PATH] = {};
            // A selected folder without a file-system path makes this false, which the caller
            // reads as a cancelled choice.
            bChosen = ::SHGetPathFromIDListW(pidl, szPath) != FALSE;
            strFolder = szPath;
            ::CoTaskMemFree(pidl);
        }
    }
Exit0:
    // Both the root's list and the chosen folder's list belong to the caller and are freed with
    // the COM allocator; the root's is still null when the look-up failed.
    if (pidlRoot != nullptr)
        ::CoTaskMemFree(pidlRoot);
    return bChosen;
}

// Runs the chooser again and again until CheckChosenFolder accepts a folder or the user cancels,
// so each refusal brings the browser back. COM is initialised around the whole loop.
BOOL COptPageSync::ChooseNewFolder()
{
    HRESULT hr = ::CoInitializeEx(NULL, COINIT_APARTMENTTHREADED);
    // S_FALSE means that COM was already initialised on this thread; it still counts and needs its
    // own CoUninitialize. Any other result has nothing to undo, hence the return without one.
    if (hr != S_OK && hr != S_FALSE) {
        LogFormat(LOG_LEVEL_WARNING, __FILE__, __LINE__, L"ERROR_CHECK_COMEX hr = %x: %s", hr,
                  L"S_FALSE == hr || S_OK == hr");
        return FALSE;
    }
    CString strChosen;
    bool bChosen = false;
    bool bCurrent = false;
    do {
        strChosen.Empty();
        bChosen = m_fnChooseFolder(::GetActiveWindow(), strChosen);
    } while (bChosen && !CheckChosenFolder(strChosen, &bCurrent));
    if (bChosen) {
        m_strNewSyncPath = strChosen;
        // Choosing the current folder is accepted but leaves nothing to move: MoveSyncFolder then
        // ends quietly, as after a cancel.
        m_bReadyToMove = !bCurrent && !IsSamePath(m_strCurSyncPath, m_strNewSyncPath);
    } else {
        m_strNewSyncPath.Empty();
        m_bReadyToMove = FALSE;
    }
    ::CoUninitialize();
    return TRUE;
}

// The checks run from cheap to costly and from certain to negotiable: existence, same text,
// identity of the folders, free space, and last the question about a folder that is not empty.
// FALSE makes ChooseNewFolder ask again.
BOOL COptPageSync::CheckChosenFolder(const CString& strChosen, bool* pbCurrent)
{
    ASSERT(!IsStrEmpty(m_strCurSyncPath));
    *pbCurrent = false;
    if (strChosen.IsEmpty() || !::PathFileExistsW(strChosen)) {
        LogFormat(LOG_LEVEL_INFO, __FILE__, __LINE__, L"CHECK_BOOL:bCheckMSG: %s", L"用户未选择有效的迁移目录");
        return FALSE;
    }
    const CString strCurrent = WithoutTrailingBackslash(m_strCurSyncPath);
    const CString strNew = WithoutTrailingBackslash(strChosen);
    // "D:\Sync" and "d:\sync\" are settled here by text alone, before the folders themselves are
    // looked at.
    if (strCurrent.CompareNoCase(strNew) == 0) {
        *pbCurrent = true;
        return TRUE;  // nothing will move
    }
    // By what the folders are, both ways: a short name, a link or a subst drive may name the
    // current folder, a folder inside it or one above it, and the copy would then write into what
    // it reads. Folders that cannot be told apart are kept apart too.
    BOOL bNewInCurrent = FALSE;
    BOOL bCurrentInNew = FALSE;
    // For a current folder D:\Sync and the choice D:\Sync\Old, only the first flag is set and the
    // choice is refused below. Each folder lying within the other can only mean that they are one
    // folder.
    const bool bKnown = SUCCEEDED(IsFolderWithin(strChosen, m_strCurSyncPath, &bNewInCurrent)) &&
                        SUCCEEDED(IsFolderWithin(m_strCurSyncPath, strChosen, &bCurrentInNew));
    if (bKnown && bNewInCurrent && bCurrentInNew) {
        *pbCurrent = true;
        return TRUE;  // the current folder by another name: nothing will move
    }
    if (!bKnown || bNewInCurrent || bCurrentInNew) {
        LogFormat(LOG_LEVEL_WARNING, __FILE__, __LINE__, L"COptPageSync: \"%s\" %s the sync folder \"%s\"",
                  strChosen.GetString(), bKnown ? L"nests with" : L"cannot be told apart from",
                  m_strCurSyncPath.GetString());
        Message(::GetActiveWindow(), LoadText(IDS_NESTED), MB_OK | kWarning);
        return FALSE;
    }
    // The copy needs room for what the size worker has measured so far (nothing when it has not
    // started).
    ULARGE_INTEGER free = {}, total = {}, totalFree = {};
    // A failed query does not refuse the folder: the space is then left for the copy itself to
    // find out.
    if (!::SHGetDiskFreeSpaceExW(strNew, &free, &total, &totalFree)) {
        LogWrite(LOG_LEVEL_WARNING, __FILE__, __LINE__, L"ERROR_CHECK_BOOL:bRet");
    } else {
        const ULONGLONG ullRequired = m_pSizeState ? m_pSizeState->ullSize.load() : 0;
        if (free.QuadPart < ullRequired) {
            CString strText;
            // The difference cannot wrap below zero, since this branch has free less than
            // required. With 5 GB needed and 3 GB free, the message names the missing 2 GB.
            const double dGB = static_cast<double>(ullRequired - free.QuadPart) / 1024 / 1024 / 1024;
            strText.Format(LoadText(IDS_NO_SPACE), static_cast<wchar_t>(::towupper(strNew[0])), dGB);
            Message(::GetActiveWindow(), strText, MB_OK | kInformation);
            LogFormat(LOG_LEVEL_WARNING, __FILE__, __LINE__, L"CHECK_BOOL:bCheckMSG: %s", L"用户选择的迁移目录空间不足");
            return FALSE;
        }
    }
    if (!::PathIsDirectoryEmptyW(strNew) &&
        Message(::GetActiveWindow(), LoadText(IDS_NOT_EMPTY), MB_YESNO | MB_ICONQUESTION | MB_SETFOREGROUND | MB_TOPMOST) !=
            IDYES)
        return FALSE;
    return TRUE;
}

HRESULT COptPageSync::CopyFolder()
{
    ASSERT(m_bReadyToMove);
    if (!m_bReadyToMove)
        return E_FAIL;
    ASSERT(!IsStrEmpty(m_strCurSyncPath) && !IsStrEmpty(m_strNewSyncPath));
    // Looked at again just before copying, because the browser and the warning stood between the
    // choice and this point and either folder may have gone meanwhile.
    if (!IsDirectory(m_strCurSyncPath) || !IsDirectory(m_strNewSyncPath))
        return E_FAIL;

    m_bMoving = TRUE;
    // Sized from the paths: a long folder name must not be cut (the shell would copy from a
    // different place, or read past the list).
    std::vector<wchar_t> source = DoubleZeroList(WithoutTrailingBackslash(m_strCurSyncPath) + L"\\*");
    // The source ends in "\*", so the contents are copied and not the folder itself: D:\Sync\a.txt
    // arrives as E:\New\a.txt, not as E:\New\Sync\a.txt.
    std::vector<wchar_t> target = DoubleZeroList(WithoutTrailingBackslash(m_strNewSyncPath));
    SHFILEOPSTRUCTW op = {};
    op.hwnd = m_hWnd;
    op.wFunc = FO_COPY;
    // The structure only points into the two vectors, so both must live until the operation
    // returns.
    op.pFrom = source.data();
    op.pTo = target.data();
    op.fFlags = FOF_ALLOWUNDO;
    const int nResult = m_fnFileOperation(op);
    m_bMoving = FALSE;
    // Only a complete copy counts: a cancelled or partly failed one leaves the new folder
    // incomplete, and the engine would take every missing file for a deletion.
    if (nResult != 0 || op.fAnyOperationsAborted) {
        LogFormat(LOG_LEVEL_WARNING, __FILE__, __LINE__, L"COptPageSync: the copy ended with %d, aborted %d", nResult,
                  op.fAnyOperationsAborted);
        return E_FAIL;
    }
    m_gateway.ReportAction(L"changedir");
    return S_OK;
}

BOOL COptPageSync::StartProgram(LPCWSTR szCommandLine)
{
    HRESULT hr = S_OK;
    const CString strProgram = GetExeDir() + L"velta.exe";
    // CreateProcessW may write into the command line, so it gets a writable copy; the extra
    // element carries the terminating zero.
    std::vector<wchar_t> commandLine(szCommandLine, szCommandLine + ::lstrlenW(szCommandLine) + 1);
    STARTUPINFOW si = {};
    PROCESS_INFORMATION pi = {};
    si.cb = sizeof(si);
    ERROR_CHECK_BOOLEX(::PathFileExistsW(strProgram), E_FAIL);
    {
        const BOOL bRet = ::CreateProcessW(strProgram, commandLine.data(), NULL, NULL, FALSE, 0, NULL, NULL, &si, &pi);
        ERROR_CHECK_BOOL(bRet);
    }
    ::CloseHandle(pi.hThread);
    ::CloseHandle(pi.hProcess);
    return TRUE;
Exit0:
    (void)hr;
    return FALSE;
}

// Starts the new instance first and asks the running one to exit only when that worked; a failed
// start therefore leaves the user with the running program.
HRESULT COptPageSync::RestartWithNewFolder()
{
    HRESULT hr = S_OK;
    ZornaState state;
    CString strCommandLine = MakeChangeDirCommandLine(m_strNewSyncPath);
    ERROR_CHECK_BOOLEX(m_fnStartProgram(strCommandLine), E_FAIL);
    state.eType = ZNST_Exit;
    hr = m_gateway.SetCurState(&state, TRUE);
    ERROR_CHECK_COMEX(hr, E_FAIL);
Exit0:
    return hr;
}

void COptPageSync::MoveSyncFolder()
{
    if (m_gateway.IsAllFileSynced() == 0) {
        Message(m_hWnd, LoadText(IDS_SYNCING), MB_OK | kInformation);
        return;
    }
    // Covers a failed choice, a cancelled one and the current folder chosen again; in none of them
    // is the button touched or a message shown.
    if (!ChooseNewFolder() || !m_bReadyToMove)
        return;
    ATL::CWindow btnMove = GetDlgItem(kMove);
    // The message boxes and the shell's copy run message loops of their own, so the page still
    // receives clicks; the disabled button keeps a second move from starting inside the first.
    btnMove.EnableWindow(FALSE);
    Message(m_hWnd, LoadText(IDS_MOVE_WARNING), MB_OK | kWarning);
    const HRESULT hr = CopyFolder();
    if (hr == S_OK) {
        Message(m_hWnd, LoadText(IDS_MOVED), MB_OK | kInformation);
        if (FAILED(RestartWithNewFolder())) {
            LogFormat(LOG_LEVEL_WARNING, __FILE__, __LINE__, L"CHECK_BOOL:bResultMSG: %s", L"拷贝目录后,重启程序失败");
            m_bReadyToMove = FALSE;
            return;
        }
    } else {
        CString strText;
        strText.Format(LoadText(IDS_MOVE_FAILED), m_strCurSyncPath.GetString());
        Message(m_hWnd, strText, MB_OK | kWarning);
    }
    btnMove.EnableWindow(TRUE);
    // One choice serves one move: CopyFolder refuses to run until ChooseNewFolder sets the flag
    // again.
    m_bReadyToMove = FALSE;
}
