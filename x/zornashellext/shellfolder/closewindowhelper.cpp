/*
 * Finds the Explorer windows whose child texts name a folder or something below it, and asks them
 * to close. The window source first gathers handles and texts, then the matching handles are
 * collected, and only then are the close requests posted.
 */
#include "shellfolder/closewindowhelper.h"

#include "common/filehlper.h"
#include "errorcheck/errorcheck.h"

namespace {

// SC_CLOSE as the window menu sends it.
constexpr LPARAM kCloseCommandPosition = 0xFF00;

bool IsExplorerWindow(HWND hWnd)
{
    wchar_t szClass[MAX_PATH] = {};
    if (!::GetClassNameW(hWnd, szClass, MAX_PATH))
        return false;
    return ::lstrcmpiW(szClass, L"CabinetWClass") == 0 || ::lstrcmpiW(szClass, L"ExploreWClass") == 0;
}

BOOL CALLBACK ReadChildText(HWND hChild, LPARAM lParam)
{
    auto* pWindow = reinterpret_cast<ShellWindowTexts*>(lParam);
    wchar_t szText[MAX_PATH] = {};
    DWORD_PTR dwResult = 0;
    // WM_GETTEXT is sent directly because GetWindowText does not fetch the text of a control in
    // another process. Returning FALSE ends the enumeration of this window's children only.
    if (!::SendMessageTimeoutW(hChild, WM_GETTEXT, MAX_PATH, reinterpret_cast<LPARAM>(szText),
                               SMTO_BLOCK | SMTO_ABORTIFHUNG, kWindowTextWaitMs, &dwResult))
        return FALSE;  // the window's thread does not answer: leave the rest of it alone
    szText[MAX_PATH - 1] = L'\0';
    if (szText[0])
        pWindow->texts.push_back(szText);
    return TRUE;
}

BOOL CALLBACK CollectExplorerWindow(HWND hWnd, LPARAM lParam)
{
    if (IsExplorerWindow(hWnd)) {
        ShellWindowTexts window;
        window.hWnd = hWnd;
        ::EnumChildWindows(hWnd, ReadChildText, reinterpret_cast<LPARAM>(&window));
        // Added even when a child did not answer; the texts read before that still count.
        reinterpret_cast<std::vector<ShellWindowTexts>*>(lParam)->push_back(window);
    }
    return TRUE;
}

// TRUE when the text names the folder (lower case, no trailing backslash) or a path below it.
bool ShowsFolder(CString strText, const CString& strFolder)
{
    strText.MakeLower();
    // Each occurrence is tried, since the path may stand behind other text. For "d:\sync" in
    // "d:\sync2", nEnd is 7 and the next character is "2", so the search goes on; in "d:\sync\a"
    // it is a backslash and the text matches.
    for (int nAt = strText.Find(strFolder); nAt >= 0; nAt = strText.Find(strFolder, nAt + 1)) {
        const int nEnd = nAt + strFolder.GetLength();
        if (nEnd == strText.GetLength() || strText[nEnd] == L'\\' || strFolder[strFolder.GetLength() - 1] == L'\\')
            return true;
    }
    return false;
}

}  // namespace

std::vector<ShellWindowTexts> ListExplorerWindows()
{
    std::vector<ShellWindowTexts> windows;
    const BOOL bRet = ::EnumWindows(CollectExplorerWindow, reinterpret_cast<LPARAM>(&windows));
    ASSERT(bRet);
    return windows;
}

CCloseWindowHelper::CCloseWindowHelper(WindowSource source) : m_source(std::move(source)) {}

void CCloseWindowHelper::CloseWindowsShowing(LPCWSTR szFocusPath)
{
    if (IsStrEmpty(szFocusPath)) {
        ASSERT(!IsStrEmpty(szFocusPath));
        return;
    }
    m_strFocusPath = szFocusPath;
    // The length test keeps a lone backslash from becoming an empty text. "d:\" becomes "d:",
    // which still matches "d:\music".
    if (m_strFocusPath.GetLength() > 1 && m_strFocusPath[m_strFocusPath.GetLength() - 1] == L'\\')
        m_strFocusPath.Truncate(m_strFocusPath.GetLength() - 1);
    m_strFocusPath.MakeLower();
    for (const ShellWindowTexts& window : m_source()) {
        for (const CString& strText : window.texts) {
            if (ShowsFolder(strText, m_strFocusPath)) {
                m_windows.push_back(window.hWnd);
                // One matching text is enough; going on could list the window twice.
                break;
            }
        }
    }
    for (HWND hWnd : m_windows) {
        // Posted, not sent, so a busy window cannot hold up the caller. The windows may still be
        // open when this method returns.
        const BOOL bRet = ::PostMessageW(hWnd, WM_SYSCOMMAND, SC_CLOSE, kCloseCommandPosition);
        ASSERT(bRet);
    }
    // Emptied so that a later call does not post to these handles again.
    m_windows.clear();
}
