// Pages of the service opened in the user's browser, the commands on the Explorer selection, the
// shutdown after the sync and the restart of the program.
#include "dlg/maindlg.h"

#include "dlg/maindlgstrings.h"
#include "dlg/ssourl.h"
#include "errorcheck/errorcheck.h"
#include "mainwndhlp.h"
#include "zorna/config.h"
#include "zorna/zorna_hlp.h"
#include "zornashell_hlp.h"

#include <shlwapi.h>

#include <vector>

namespace {

// The hosts of the pages that are not the web server's; settings of [VeltaShell] in velta.ini.
// Deployment data: the defaults lie under the reserved example domain, as the web server's do.
struct PageHost {
    // PageUrl looks the host up under this name in the settings; the value is a bare host name,
    // because scheme and path are put around it there.
    const wchar_t* szKey;
    const wchar_t* szDefault;
};
const PageHost kProductHost = {L"ProductServerRoot", L"www.tessaly.example"};
const PageHost kSupportHost = {L"SupportServerRoot", L"support.tessaly.example"};
const PageHost kSpaceHost = {L"SpaceServerRoot", L"space.tessaly.example"};
const PageHost kShopHost = {L"ShopServerRoot", L"shop.brenmoor.example"};

// Joins scheme, host and path as they stand. Nothing is encoded and no slash is added, so szPath
// must begin with one and bring its query string ready for use.
CString PageUrl(const PageHost& host, LPCWSTR szPath)
{
    CString strHost = CConfig::Instance().GetString(L"VeltaShell", host.szKey, host.szDefault, CConfig::kDefaultMaxLength);
    return L"https://" + strHost + szPath;
}

// The program's command line: every argument quoted, a backslash before a quote or at the end of
// an argument doubled, so that the new process reads exactly these arguments.
CString QuoteArgument(const CString& strArg)
{
    // Backslashes are counted instead of copied until the next character is known, because the
    // number to write depends on what follows them.
    CString strOut = L"\"";
    int nBackslashes = 0;
    for (int i = 0; i < strArg.GetLength(); ++i) {
        WCHAR ch = strArg[i];
        if (ch == L'\\') {
            ++nBackslashes;
            continue;
        }
        // With two backslashes before a quote, 2 * 2 + 1 = 5 are written: four stand for the two,
        // the fifth escapes the quote. Before another character the run is copied unchanged, and a
        // count of 0 adds an empty string.
        strOut += CString(L'\\', ch == L'"' ? nBackslashes * 2 + 1 : nBackslashes);
        nBackslashes = 0;
        strOut += ch;
    }
    strOut += CString(L'\\', nBackslashes * 2);
    strOut += L"\"";
    return strOut;
}

}  // namespace

// szArgs may be null. It is split at spaces and tabs, and quotes in it do not hold words together.
// The path C:\V\velta.exe with -Open -Login gives "C:\V\velta.exe" "-Open" "-Login".
CString MakeRestartCommandLine(LPCWSTR szExePath, LPCWSTR szArgs)
{
    CString strCmdLine = QuoteArgument(szExePath);
    CString strArgs(szArgs ? szArgs : L"");
    int nPos = 0;
    // Tokenize skips runs of blanks and sets nPos to -1 once no token is left, so the test ends
    // the loop before the empty result is appended. With empty arguments that happens at the first
    // call.
    for (CString strArg = strArgs.Tokenize(L" \t", nPos); nPos >= 0; strArg = strArgs.Tokenize(L" \t", nPos))
        strCmdLine += L" " + QuoteArgument(strArg);
    return strCmdLine;
}

// ---- Links ----

void CMainDlg::OpenSignedLink(LPCWSTR szAction)
{
    ShellOpen(MakeSsoActionUrl(szAction, m_gateway), SW_SHOW);
}

LRESULT CMainDlg::OnInviteLink(WORD, WORD, HWND, BOOL&)
{
    OpenSignedLink(L"invite");
    return 0;
}

LRESULT CMainDlg::OnOpenOnlineSpace(WORD, WORD, HWND, BOOL&)
{
    OpenSignedLink(L"fileview");
    return 0;
}

LRESULT CMainDlg::OnRecycleBin(WORD, WORD, HWND, BOOL&)
{
    OpenSignedLink(L"recycle");
    // Reported whether or not the browser could be started, as the result of opening the page is
    // not looked at.
    m_gateway.ReportAction(L"recycleweb");
    return 0;
}

LRESULT CMainDlg::OnChangePassword(WORD, WORD, HWND, BOOL&)
{
    OpenSignedLink(L"profiles");
    return 0;
}

LRESULT CMainDlg::OnAccountEmail(WORD, WORD, HWND, BOOL&)
{
    // Without a bound address the user is sent to the accountmerge page, otherwise to the
    // changeemail page.
    OpenSignedLink(GetSettingBindEmail().IsEmpty() ? L"accountmerge" : L"changeemail");
    return 0;
}

LRESULT CMainDlg::OnWebPage(WORD, WORD, HWND, BOOL&)
{
    ShellOpen(PageUrl(kProductHost, L"/static/product/index.html"), SW_SHOWNORMAL);
    return 0;
}

LRESULT CMainDlg::OnFeedback(WORD, WORD, HWND, BOOL&)
{
    ShellOpen(PageUrl(kSupportHost, L"/static/support/index.html"), SW_SHOW);
    return 0;
}

LRESULT CMainDlg::OnMoreSpace(WORD, WORD, HWND, BOOL&)
{
    // The channel is URL-encoded, so an ampersand in it stays part of the value instead of
    // starting another parameter.
    CString strUrl = PageUrl(kShopHost, L"/shopping/products/list.php?category_id=10&bb=") +
                     CString(UrlEncode(GetJpChannel()));
    ShellOpen(strUrl, SW_SHOWNORMAL);
    return 0;
}

LRESULT CMainDlg::OnSpaceInfo(WORD, WORD, HWND, BOOL&)
{
    // The space page signs the user in like the other pages of the account: the session token
    // never goes into an address in the clear.
    CString strBase = PageUrl(kSpaceHost, L"/index.php?ac=space&op=getinfo");
    ShellOpen(MakeSsoUrl(strBase, L"spaceinfo", m_gateway), SW_SHOWNORMAL);
    return 0;
}

// ---- The Explorer selection ----

CString CMainDlg::GetExplorerSelection() const
{
    // The length is bounded by the size of the array, so a text without a terminator is not read
    // past its end.
    CString strFolder(m_ExplorerInfo.szFolderPath, static_cast<int>(wcsnlen(m_ExplorerInfo.szFolderPath, kZornaTextLength)));
    // The callers take an empty result as "nothing selected", so the item name must not be
    // returned without a folder.
    if (strFolder.IsEmpty())
        return strFolder;
    if (strFolder[strFolder.GetLength() - 1] != L'\\')
        strFolder += L'\\';
    return strFolder + CString(m_ExplorerInfo.szItemName,
                               static_cast<int>(wcsnlen(m_ExplorerInfo.szItemName, kZornaTextLength)));
}

LRESULT CMainDlg::OnShareSelected(WORD, WORD, HWND, BOOL&)
{
    HRESULT hr = S_OK;
    // The strings are declared before the first check because the checks jump to Exit0, and C++
    // does not allow a jump over an initialisation.
    CString strFileName = GetExplorerSelection();
    CString strFileId;
    CString strToken;
    ERROR_CHECK_BOOLEX(!strFileName.IsEmpty(), E_FAIL);
    strToken = m_gateway.GetToken();
    hr = m_gateway.GetFileId(strFileName, &strFileId);
    ERROR_CHECK_COM(hr);
    hr = m_gateway.OpenShareSettingDlg(strFileId, strToken, GetSettingUserName());
    ERROR_CHECK_COM(hr);
Exit0:
    return 1;
}

LRESULT CMainDlg::OnHistorySelected(WORD, WORD, HWND, BOOL&)
{
    HRESULT hr = S_OK;
    CString strFileName = GetExplorerSelection();
    CString strHistoryId;
    CString strParam;
    ERROR_CHECK_BOOLEX(!strFileName.IsEmpty(), E_FAIL);
    // The history is looked up by the path below the sync root, while the share command passes the
    // full path to the gateway.
    hr = m_gateway.GetFileHistoryId(GetSyncRelativePath(strFileName), &strHistoryId);
    if (FAILED(hr)) {
        LogFormat(LOG_LEVEL_TRACE, __FILE__, __LINE__, L"CHECK_COM hr = %x: %s", hr, L"GetFileHistoryId");
        goto Exit0;
    }
    // A Windows file name cannot contain an asterisk, so the one after the id marks where the path
    // begins: id 42 and C:\V\a.txt give 42*C:\V\a.txt.
    strParam.Format(L"%s*%s", strHistoryId.GetString(), strFileName.GetString());
    hr = m_gateway.OpenHistoryVersDlg(strParam);
    if (FAILED(hr))
        LogFormat(LOG_LEVEL_TRACE, __FILE__, __LINE__, L"CHECK_COM hr = %x: %s", hr, L"OpenHistoryVersDlg");
Exit0:
    return 1;
}

LRESULT CMainDlg::OnPublinkSelected(WORD, WORD, HWND, BOOL&)
{
    HRESULT hr = S_OK;
    CString strFileName = GetExplorerSelection();
    ERROR_CHECK_BOOLEX(!strFileName.IsEmpty(), E_FAIL);
    hr = m_gateway.OpenPublinkDlg(strFileName, 0);
    ERROR_CHECK_COM(hr);
Exit0:
    return 1;
}

HRESULT CMainDlg::SetExplorerInfo(ExplorerInfo info)
{
    // The engine's record is not trusted to be terminated.
    info.szFolderPath[kZornaTextLength - 1] = L'\0';
    info.szItemName[kZornaTextLength - 1] = L'\0';
    // The two names decide, without regard to case, whether the selection is a new one. For an
    // unchanged selection the stored record stays and RefreshBridge, with its calls to the gateway
    // and the disk, is spared.
    if (_wcsicmp(info.szItemName, m_ExplorerInfo.szItemName) == 0 &&
        _wcsicmp(info.szFolderPath, m_ExplorerInfo.szFolderPath) == 0)
        return 0;
    m_ExplorerInfo = info;
    RefreshBridge();
    return 0;
}

void CMainDlg::RefreshBridge()
{
    const int kDisabled = UPDUI_DISABLED;
    CString strFileName = GetExplorerSelection();
    if (!strFileName.IsEmpty() && !GetSyncRoot().IsEmpty()) {
        CString strRelative = GetSyncRelativePath(strFileName);
        if (!strRelative.IsEmpty()) {
            if (m_gateway.IsFileSynced(strRelative)) {
                UISetState(kCmdShareSelected, m_gateway.CanShare(strRelative) ? 0 : kDisabled);
                // State 0 is the enabled one. A folder has no history command, even when it is
                // synced.
                UISetState(kCmdHistorySelected, m_ExplorerInfo.bIsFolder ? kDisabled : 0);
                BOOL bNoLink = HasPathComponent(strRelative, L".velta") || HasPathComponent(strRelative, L"sharebox") ||
                               ::PathIsDirectoryW(strFileName);
                // The link command is for synced files outside the two named folders:
                // sharebox\a.txt disables it, docs\a.txt enables it. Whether the item is a
                // directory is asked of the disk here, not taken from bIsFolder.
                UISetState(kCmdPublinkSelected, bNoLink ? kDisabled : 0);
            } else {
                UISetState(kCmdShareSelected, kDisabled);
                UISetState(kCmdHistorySelected, kDisabled);
                UISetState(kCmdPublinkSelected, kDisabled);
            }
        }
    } else {
        UISetState(kCmdShareSelected, kDisabled);
        UISetState(kCmdHistorySelected, kDisabled);
        UISetState(kCmdPublinkSelected, kDisabled);
    }
    // The check mark means "running", so it is the reverse of m_bPaused.
    UISetCheck(kCmdPauseResume, m_bPaused ? 0 : 1);
    // The UISetState and UISetCheck calls above only record the states; this call carries them to
    // the child controls.
    UIUpdateChildWindows();
}

// ---- Shutdown and restart ----

LRESULT CMainDlg::OnAutoShutdown(WORD, WORD, HWND, BOOL&)
{
    HRESULT hr = S_OK;
    CTraceStack trace(__FILE__, __LINE__, L"CMainDlg::OnAutoShutdown", &hr, nullptr, TRUE);
    if (!m_gateway.IsInited())
        return 0;
    std::unique_ptr<ZornaState> pState(new (std::nothrow) ZornaState);
    ERROR_CHECK_BOOLEX(pState, E_OUTOFMEMORY);
    hr = m_gateway.GetCurState(pState.get());
    ERROR_CHECK_COM(hr);
    switch (pState->eType) {
    case ZNST_IndexingFile:
    case ZNST_IndexFileFinished:
    case ZNST_Sync:
    case ZNST_AllFileHasSync:
    case ZNST_Idle:
        // Set before the message box, whose own message loop can run other handlers while it is
        // open; they find the stage already at 1.
        m_nShutDownStage = 1;
        SystemUi().pfnMessageBox(m_hWnd, LoadResString(IDS_MAIN_AUTOSHUTDOWN),
                                             LoadResString(IDS_MAIN_APPNAME), MB_OK | MB_SYSTEMMODAL | MB_TOPMOST);
        break;
    default:
        break;
    }
    // Reached in the other states too, without a message box. If the state cannot be read, the
    // jump to Exit0 leaves the flag as it was.
    m_bShutDownAfterSync = TRUE;
    CallAddShellNameSpaceLink();
Exit0:
    return 0;
}

LRESULT CMainDlg::CancelShutDown(WORD, WORD, HWND, BOOL&)
{
    // Cleared before the countdown dialog is cancelled, so whatever the cancelling sets off no
    // longer finds a shutdown requested.
    m_bShutDownAfterSync = FALSE;
    if (m_bCountdownRunning && m_ForceShutDownDlg.IsWindow())
        m_ForceShutDownDlg.Cancel();
    m_bCountdownRunning = FALSE;
    return 0;
}

BOOL CMainDlg::RestartClient(LPCWSTR szArgs)
{
    CString strExe = GetExeDir() + L"velta.exe";
    if (!::PathFileExistsW(strExe)) {
        LogWrite(LOG_LEVEL_WARNING, __FILE__, __LINE__, L"ERROR_CHECK_BOOLEX:pathExe.FileExists()");
        return FALSE;
    }
    // Built to its length: no argument is cut, and the program file is named in full, so that no
    // other program of a similar name can be started in its place.
    CString strCmdLine = MakeRestartCommandLine(strExe, szArgs);
    STARTUPINFOW si = {};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi = {};
    // CreateProcessW may write to the command line, so it gets the string's own writable buffer
    // and not a constant text.
    BOOL bRet = ::CreateProcessW(strExe, strCmdLine.GetBuffer(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi);
    strCmdLine.ReleaseBuffer();
    if (!bRet) {
        LogWrite(LOG_LEVEL_WARNING, __FILE__, __LINE__, L"ERROR_CHECK_BOOL:bRet");
        return FALSE;
    }
    ::CloseHandle(pi.hThread);
    ::CloseHandle(pi.hProcess);
    // This program leaves only after the new process has been created; on a failure above it keeps
    // running and the caller gets FALSE.
    if (m_pShellApp)
        m_pShellApp->ExitApp();
    return TRUE;
}
