// The send-to command against the shell's real folder browser and file operation, on folders of
// the test's own. A window hook on the test's thread sees every dialog the command shows; the
// browser is driven from a timer on the same thread (its modal loop runs the timer), so nothing
// waits and nothing races: a folder is selected in the tree, the panel's radio set, and OK or
// Cancel pressed. Any other window (a question of the file operation) is recorded and
// cancelled, so a test fails instead of hanging.
#include "dlg/sendtodlg.h"

#include "logtestsupport.h"
#include "support/testsupport.h"

#include <atlbase.h>
#include <commctrl.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using logtest::Utf8;

std::string Utf8Of(const std::wstring& text)
{
    return Utf8(text.c_str());
}

std::wstring TextOf(HWND hWnd)
{
    wchar_t szText[512] = {};
    ::GetWindowTextW(hWnd, szText, 512);
    return szText;
}

std::wstring ClassOf(HWND hWnd)
{
    wchar_t szClass[64] = {};
    ::GetClassNameW(hWnd, szClass, 64);
    return szClass;
}

// A child's rectangle in its parent's client coordinates.
RECT RectIn(HWND hParent, HWND hChild)
{
    RECT rc = {};
    ::GetWindowRect(hChild, &rc);
    ::MapWindowPoints(nullptr, hParent, reinterpret_cast<LPPOINT>(&rc), 2);
    return rc;
}

bool Exists(const std::wstring& strPath)
{
    return ::GetFileAttributesW(strPath.c_str()) != INVALID_FILE_ATTRIBUTES;
}

void WriteFile(const std::wstring& strPath)
{
    HANDLE hFile = ::CreateFileW(strPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD dwWritten = 0;
    ::WriteFile(hFile, "send", 4, &dwWritten, nullptr);
    ::CloseHandle(hFile);
}

void SetSyncRoot(const wchar_t* szPath)
{
    CRegKey key;
    key.Create(HKEY_CURRENT_USER, L"Software\\Velta");
    key.SetStringValue(L"SyncRoot", szPath);
}

struct ItemListFree {
    void operator()(ITEMIDLIST* pidl) const { ::ILFree(pidl); }
};
using ItemList = std::unique_ptr<ITEMIDLIST, ItemListFree>;

ItemList ItemOf(const std::wstring& strPath)
{
    return ItemList(::ILCreateFromPathW(strPath.c_str()));
}

struct CommandLine {
    explicit CommandLine(const std::wstring& strArgs) { option.Parse(strArgs.c_str()); }
    CCommandLineOption option;
};

// What the browser looked like when the driver got it.
struct BrowserView {
    std::wstring strCaption;
    LONG style = 0;
    LONG exStyle = 0;
    bool bBigIcon = false;
    bool bSmallIcon = false;
    RECT rcWindow = {};
    RECT rcClient = {};
    RECT rcOk = {};
    RECT rcCancel = {};
    bool bPanel = false;
    bool bPanelVisible = false;
    RECT rcPanel = {};
    bool bCopyChecked = false;
    bool bSelected = false;  // the tree path was found and selected
    bool bOkEnabled = false;
};

// Drives the windows the command opens on this thread for the life of the object.
class BrowserDriver {
public:
    // strSelect: the tree path under the root to select ("" selects nothing), separated by "\".
    BrowserDriver(std::wstring strSelect, bool bMove, int nButton)
        : m_strSelect(std::move(strSelect)), m_bMove(bMove), m_nButton(nButton)
    {
        s_pDriver = this;
        m_hHook = ::SetWindowsHookExW(WH_CALLWNDPROCRET, &HookProc, nullptr, ::GetCurrentThreadId());
    }
    ~BrowserDriver()
    {
        ::UnhookWindowsHookEx(m_hHook);
        s_pDriver = nullptr;
    }
    BrowserDriver(const BrowserDriver&) = delete;
    BrowserDriver& operator=(const BrowserDriver&) = delete;

    int browsers = 0;
    BrowserView view;
    std::vector<std::wstring> others;  // "class: caption" of every other window that came up

private:
    // A dialog being shown. The timer runs once the modal loop has it on the screen (this shell
    // shows a dialog without WS_VISIBLE only when its queue is empty; activation may come before).
    static LRESULT CALLBACK HookProc(int nCode, WPARAM wParam, LPARAM lParam)
    {
        auto* pMsg = reinterpret_cast<const CWPRETSTRUCT*>(lParam);
        if (nCode == HC_ACTION && s_pDriver && pMsg->message == WM_SHOWWINDOW && pMsg->wParam &&
            (::GetWindowLongW(pMsg->hwnd, GWL_STYLE) & WS_CHILD) == 0 && ClassOf(pMsg->hwnd) == L"#32770" &&
            s_pDriver->m_hPending == nullptr && pMsg->hwnd != s_pDriver->m_hHandled) {
            s_pDriver->m_hPending = pMsg->hwnd;
            ::SetTimer(nullptr, 0, 0, &TimerProc);
        }
        return ::CallNextHookEx(nullptr, nCode, wParam, lParam);
    }

    static void CALLBACK TimerProc(HWND, UINT, UINT_PTR idEvent, DWORD)
    {
        ::KillTimer(nullptr, idEvent);
        BrowserDriver* pThis = s_pDriver;
        if (!pThis || !pThis->m_hPending)
            return;
        HWND hWnd = pThis->m_hPending;
        pThis->m_hPending = nullptr;
        pThis->m_hHandled = hWnd;
        if (::FindWindowExW(hWnd, nullptr, WC_TREEVIEWW, nullptr) != nullptr) {
            pThis->Drive(hWnd);
        } else {
            pThis->others.push_back(ClassOf(hWnd) + L": " + TextOf(hWnd));
            ::PostMessageW(hWnd, WM_COMMAND, IDCANCEL, 0);
            ::PostMessageW(hWnd, WM_CLOSE, 0, 0);
        }
    }

    void Drive(HWND hWnd)
    {
        ++browsers;
        Look(hWnd);
        HWND hTree = ::FindWindowExW(hWnd, nullptr, WC_TREEVIEWW, nullptr);
        view.bSelected = !m_strSelect.empty() && Select(hTree, m_strSelect);
        HWND hPanel = ::FindWindowExW(hWnd, nullptr, L"#32770", nullptr);
        if (m_bMove && hPanel)
            ::CheckRadioButton(hPanel, CChooseDlg::IDC_COPY, CChooseDlg::IDC_MOVE, CChooseDlg::IDC_MOVE);
        view.bOkEnabled = ::IsWindowEnabled(::GetDlgItem(hWnd, IDOK)) != FALSE;
        // A disabled OK cannot be pressed, and without a selection this shell's browser answers
        // its top folder: the test then sees a cancelled browser.
        int nButton = m_nButton == IDOK && !(view.bOkEnabled && view.bSelected) ? IDCANCEL : m_nButton;
        ::PostMessageW(hWnd, WM_COMMAND, MAKEWPARAM(nButton, BN_CLICKED),
                       reinterpret_cast<LPARAM>(::GetDlgItem(hWnd, nButton)));
    }

    void Look(HWND hWnd)
    {
        view.strCaption = TextOf(hWnd);
        view.style = ::GetWindowLongW(hWnd, GWL_STYLE);
        view.exStyle = ::GetWindowLongW(hWnd, GWL_EXSTYLE);
        view.bBigIcon = ::SendMessageW(hWnd, WM_GETICON, ICON_BIG, 0) != 0;
        view.bSmallIcon = ::SendMessageW(hWnd, WM_GETICON, ICON_SMALL, 0) != 0;
        ::GetWindowRect(hWnd, &view.rcWindow);
        ::GetClientRect(hWnd, &view.rcClient);
        view.rcOk = RectIn(hWnd, ::GetDlgItem(hWnd, IDOK));
        view.rcCancel = RectIn(hWnd, ::GetDlgItem(hWnd, IDCANCEL));
        HWND hPanel = ::FindWindowExW(hWnd, nullptr, L"#32770", nullptr);
        view.bPanel = hPanel != nullptr && ::GetDlgItem(hPanel, CChooseDlg::IDC_MOVE) != nullptr;
        if (view.bPanel) {
            view.bPanelVisible = ::IsWindowVisible(hPanel) != FALSE;
            view.rcPanel = RectIn(hWnd, hPanel);
            view.bCopyChecked = ::IsDlgButtonChecked(hPanel, CChooseDlg::IDC_COPY) == BST_CHECKED;
        }
    }

    // Walks the tree from its root item by the items' texts, expanding on the way.
    static bool Select(HWND hTree, const std::wstring& strPath)
    {
        auto hItem = reinterpret_cast<HTREEITEM>(::SendMessageW(hTree, TVM_GETNEXTITEM, TVGN_ROOT, 0));
        size_t start = 0;
        while (hItem && start <= strPath.size()) {
            size_t end = strPath.find(L'\\', start);
            std::wstring strName = strPath.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
            start = end == std::wstring::npos ? strPath.size() + 1 : end + 1;
            ::SendMessageW(hTree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(hItem));
            auto hChild = reinterpret_cast<HTREEITEM>(
                ::SendMessageW(hTree, TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(hItem)));
            while (hChild && ItemText(hTree, hChild) != strName)
                hChild = reinterpret_cast<HTREEITEM>(
                    ::SendMessageW(hTree, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(hChild)));
            hItem = hChild;
        }
        if (!hItem)
            return false;
        ::SendMessageW(hTree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(hItem));
        return ::SendMessageW(hTree, TVM_GETNEXTITEM, TVGN_CARET, 0) == reinterpret_cast<LRESULT>(hItem);
    }

    static std::wstring ItemText(HWND hTree, HTREEITEM hItem)
    {
        wchar_t szText[MAX_PATH] = {};
        TVITEMW item = {};
        item.mask = TVIF_TEXT;
        item.hItem = hItem;
        item.pszText = szText;
        item.cchTextMax = MAX_PATH;
        ::SendMessageW(hTree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
        return szText;
    }

    static BrowserDriver* s_pDriver;
    HHOOK m_hHook = nullptr;
    HWND m_hPending = nullptr;
    HWND m_hHandled = nullptr;
    std::wstring m_strSelect;
    bool m_bMove;
    int m_nButton;
};

BrowserDriver* BrowserDriver::s_pDriver = nullptr;

// The file operation as the command asked for it.
struct RecordedOperation {
    int calls = 0;
    HWND hWnd = nullptr;
    UINT wFunc = 0;
    FILEOP_FLAGS fFlags = 0;
    std::vector<std::wstring> from;
    std::vector<std::wstring> to;
};
RecordedOperation g_recorded;

std::vector<std::wstring> SplitDoubleZero(LPCWSTR szList)
{
    std::vector<std::wstring> items;
    for (LPCWSTR p = szList; p && *p; p += wcslen(p) + 1)
        items.push_back(p);
    return items;
}

int WINAPI RecordOperation(LPSHFILEOPSTRUCTW pOp)
{
    ++g_recorded.calls;
    g_recorded.hWnd = pOp->hwnd;
    g_recorded.wFunc = pOp->wFunc;
    g_recorded.fFlags = pOp->fFlags;
    g_recorded.from = SplitDoubleZero(pOp->pFrom);
    g_recorded.to = SplitDoubleZero(pOp->pTo);
    return 0;
}

// A sync folder with the folders "dest" and "dest\inner", and items to send in "src": a.txt,
// b.txt and the folder sub with c.txt.
class SendToTest : public ::testing::Test {
protected:
    SendToTest()
        : m_strSync(m_temp / L"sync"), m_strDest(m_strSync + L"\\dest"), m_strSrc(m_temp / L"src")
    {
        ::CoInitialize(nullptr);
        for (const std::wstring& strFolder : {m_strSync, m_strDest, m_strDest + L"\\inner", m_strSrc, m_strSrc + L"\\sub"})
            ::CreateDirectoryW(strFolder.c_str(), nullptr);
        WriteFile(m_strSrc + L"\\a.txt");
        WriteFile(m_strSrc + L"\\b.txt");
        WriteFile(m_strSrc + L"\\sub\\c.txt");
        SetSyncRoot(m_strSync.c_str());
        g_recorded = RecordedOperation();
    }
    ~SendToTest() override
    {
        SetSendToFileOperation(nullptr);
        ::CoUninitialize();
    }

    std::wstring SendToArgs(const std::vector<std::wstring>& vecItems) const
    {
        std::wstring strArgs = L"-SendTo";
        for (const std::wstring& strItem : vecItems)
            strArgs += L" \"" + strItem + L"\"";
        return strArgs;
    }

    testsupport::UserKeyOverride m_user;
    testsupport::TempFolder m_temp;
    logtest::CapturedLog m_log;
    std::wstring m_strSync, m_strDest, m_strSrc;
};

TEST(SendToTitleTest, FirstItemShortenedAndCountAppended)
{
    const std::wstring strForty = L"C:\\abcdefghij\\klmnopqrst\\uvwxyz\\0123.txt";
    ASSERT_EQ(40u, strForty.size());
    const std::wstring strThirty(30, L'x');
    const std::wstring strThirtyOne = L"y" + strThirty;
    struct Case {
        std::wstring args;
        std::wstring title;
    } cases[] = {
        {L"-SendTo \"" + strForty + L"\"", L"C:\\...\\klmnopqrst\\uvwxyz\\0123.txt"},
        {L"-SendTo " + strThirty, strThirty},
        {L"-SendTo " + strThirtyOne, L"yxx...xxxxxxxxxxxxxxxxxxxxxxxxxxx"},
        {L"-sendto D:\\a.txt D:\\b.txt D:\\c -silent", L"D:\\a.txt  3 個ファイル"},
        {L"-SendTo -silent", L""},
        {L"-silent", L""},
    };
    for (const Case& c : cases) {
        CommandLine cmd(c.args);
        CString strTitle = L"old";
        CSendToDlg::BuildTitle(cmd.option, strTitle);
        EXPECT_EQ(Utf8Of(c.title), Utf8(strTitle)) << Utf8Of(c.args);
    }
    CommandLine cmd(L"-SendTo \"" + strForty + L"\"");
    CString strTitle;
    CSendToDlg::BuildTitle(cmd.option, strTitle);
    EXPECT_EQ(33, strTitle.GetLength());
}

// Copying leaves the items where they were; "移動" takes them away. Moving sends a file and a
// folder: this shell's file operation does not move several plain files to a folder at all (it
// answers ERROR_CANCELLED without asking), a mix of files and folders it does.
TEST_F(SendToTest, CopiesOrMovesIntoTheChosenFolder)
{
    const std::wstring strInner = m_strDest + L"\\inner";
    struct Case {
        const char* name;
        const wchar_t* select;
        bool move;
        std::wstring target;
        std::vector<std::wstring> there;     // afterwards
        std::vector<std::wstring> notThere;  // afterwards
    } cases[] = {
        {"copy", L"dest", false, m_strDest,
         {m_strDest + L"\\a.txt", m_strDest + L"\\sub\\c.txt", m_strSrc + L"\\a.txt", m_strSrc + L"\\sub\\c.txt"},
         {m_strDest + L"\\b.txt"}},
        {"move", L"dest\\inner", true, strInner,
         {strInner + L"\\a.txt", strInner + L"\\sub\\c.txt", m_strSrc + L"\\b.txt"},
         {m_strSrc + L"\\a.txt", m_strSrc + L"\\sub"}},
    };
    CommandLine cmd(SendToArgs({m_strSrc + L"\\a.txt", m_strSrc + L"\\sub"}));
    for (const Case& c : cases) {
        wchar_t szPath[CSendToDlg::kMinPathChars] = L"stale";
        BrowserDriver driver(c.select, c.move, IDOK);
        CSendToDlg dlg;

        EXPECT_EQ(0, dlg.BrowseAndTransfer(nullptr, cmd.option, szPath, CSendToDlg::kMinPathChars)) << c.name;

        EXPECT_EQ(1, driver.browsers) << c.name;
        EXPECT_TRUE(driver.view.bSelected) << c.name;
        EXPECT_TRUE(driver.others.empty()) << c.name << ": " << Utf8Of(driver.others.empty() ? L"" : driver.others[0]);
        EXPECT_EQ(Utf8Of(c.target), Utf8(szPath)) << c.name;
        for (const std::wstring& strPath : c.there)
            EXPECT_TRUE(Exists(strPath)) << c.name << ": " << Utf8Of(strPath);
        for (const std::wstring& strPath : c.notThere)
            EXPECT_FALSE(Exists(strPath)) << c.name << ": " << Utf8Of(strPath);
    }
}

TEST_F(SendToTest, AdaptedBrowserAndCancelCopiesNothing)
{
    CommandLine cmd(SendToArgs({m_strSrc + L"\\a.txt"}));
    wchar_t szPath[CSendToDlg::kMinPathChars] = L"stale";
    BrowserDriver driver(L"dest", false, IDCANCEL);
    CSendToDlg dlg;

    EXPECT_EQ(0, dlg.BrowseAndTransfer(nullptr, cmd.option, szPath, CSendToDlg::kMinPathChars));

    ASSERT_EQ(1, driver.browsers);
    EXPECT_EQ("", Utf8(szPath));
    EXPECT_FALSE(Exists(m_strDest + L"\\a.txt"));
    EXPECT_TRUE(Exists(m_strSrc + L"\\a.txt"));

    const BrowserView& v = driver.view;
    EXPECT_EQ("Tessalyへ送る", Utf8Of(v.strCaption));
    EXPECT_EQ(0, v.style & 0x2000);
    EXPECT_EQ(0, v.exStyle & WS_EX_CONTEXTHELP);
    EXPECT_TRUE(v.bBigIcon);
    EXPECT_TRUE(v.bSmallIcon);
    // Centred on the screen by half its client size.
    EXPECT_EQ(::GetSystemMetrics(SM_CXSCREEN) / 2 - v.rcClient.right / 2, v.rcWindow.left);
    EXPECT_EQ(::GetSystemMetrics(SM_CYSCREEN) / 2 - v.rcClient.bottom / 2, v.rcWindow.top);
    // Cancel in the bottom-right corner, OK beside it at 150, both of one size.
    EXPECT_EQ(v.rcClient.right - 10, v.rcCancel.right);
    EXPECT_EQ(v.rcClient.bottom - 16, v.rcCancel.bottom);
    EXPECT_EQ(150, v.rcOk.left);
    EXPECT_EQ(v.rcCancel.top, v.rcOk.top);
    EXPECT_EQ(v.rcCancel.right - v.rcCancel.left, v.rcOk.right - v.rcOk.left);
    EXPECT_EQ(v.rcCancel.bottom - v.rcCancel.top, v.rcOk.bottom - v.rcOk.top);
    // The panel below the tree, copying selected.
    ASSERT_TRUE(v.bPanel);
    EXPECT_TRUE(v.bPanelVisible);
    EXPECT_EQ(0, v.rcPanel.left);
    EXPECT_EQ(235, v.rcPanel.top);
    EXPECT_EQ(310, v.rcPanel.right - v.rcPanel.left);
    EXPECT_EQ(65, v.rcPanel.bottom - v.rcPanel.top);
    EXPECT_TRUE(v.bCopyChecked);
}

// The operation the command asks of the shell, recorded: the rename flag goes with the first
// item's folder only, "移動" moves, and values that are not full paths never reach the shell.
TEST_F(SendToTest, OperationFlagsAndItems)
{
    const std::wstring strInDest = m_strDest + L"\\d.txt";
    WriteFile(strInDest);
    const std::wstring strA = m_strSrc + L"\\a.txt";
    struct Case {
        const char* name;
        std::vector<std::wstring> items;
        bool move;
        int calls;
        UINT func;
        FILEOP_FLAGS flags;
        std::vector<std::wstring> from;
    } cases[] = {
        {"first item in the chosen folder", {strInDest, strA}, false, 1, FO_COPY, FOF_RENAMEONCOLLISION, {strInDest, strA}},
        {"only a later item there", {strA, strInDest}, false, 1, FO_COPY, 0, {strA, strInDest}},
        {"moved into its own folder", {strInDest}, true, 1, FO_MOVE, FOF_RENAMEONCOLLISION, {strInDest}},
        {"not full paths", {L"relative.txt", m_strSrc + L"\\*.txt", strA, L""}, false, 1, FO_COPY, 0, {strA}},
        // Relative to a drive's current folder or to the current drive's root: the shell would
        // move whatever the process's current folders happen to name.
        {"drive or root relative", {L"C:", L"C:a.txt", L"\\a.txt", strA}, true, 1, FO_MOVE, 0, {strA}},
        {"nothing usable", {L"relative.txt"}, false, 0, 0, 0, {}},
    };
    SetSendToFileOperation(&RecordOperation);
    for (const Case& c : cases) {
        g_recorded = RecordedOperation();
        CommandLine cmd(SendToArgs(c.items));
        BrowserDriver driver(L"dest", c.move, IDOK);
        CSendToDlg dlg;
        dlg.Run(cmd.option);

        ASSERT_EQ(1, driver.browsers) << c.name;
        ASSERT_TRUE(driver.view.bSelected) << c.name;
        ASSERT_EQ(c.calls, g_recorded.calls) << c.name;
        if (!c.calls)
            continue;
        EXPECT_EQ(nullptr, g_recorded.hWnd) << c.name;
        EXPECT_EQ(c.func, g_recorded.wFunc) << c.name;
        EXPECT_EQ(c.flags, g_recorded.fFlags) << c.name;
        EXPECT_EQ(c.from, g_recorded.from) << c.name;
        EXPECT_EQ(std::vector<std::wstring>{m_strDest}, g_recorded.to) << c.name;
    }
}

// No usable buffer or no sync folder: nothing is shown and nothing is copied.
TEST_F(SendToTest, EndsWithoutShowingAnything)
{
    struct Case {
        const char* name;
        bool buffer;
        int capacity;
        const wchar_t* syncRoot;  // null: no value
    } cases[] = {
        {"null buffer", false, CSendToDlg::kMinPathChars, L"sync"},
        {"capacity under 260", true, CSendToDlg::kMinPathChars - 1, L"sync"},
        {"empty sync folder", true, CSendToDlg::kMinPathChars, L""},
        {"no sync folder", true, CSendToDlg::kMinPathChars, nullptr},
    };
    SetSendToFileOperation(&RecordOperation);
    CommandLine cmd(SendToArgs({m_strSrc + L"\\a.txt"}));
    for (const Case& c : cases) {
        CRegKey key;
        key.Create(HKEY_CURRENT_USER, L"Software\\Velta");
        if (c.syncRoot)
            key.SetStringValue(L"SyncRoot", *c.syncRoot ? m_strSync.c_str() : L"");
        else
            key.DeleteValue(L"SyncRoot");
        wchar_t szPath[CSendToDlg::kMinPathChars] = L"stale";
        BrowserDriver driver(L"dest", false, IDOK);
        CSendToDlg dlg;

        EXPECT_EQ(0, dlg.BrowseAndTransfer(nullptr, cmd.option, c.buffer ? szPath : nullptr, c.capacity)) << c.name;

        EXPECT_EQ(0, driver.browsers) << c.name;
        EXPECT_TRUE(driver.others.empty()) << c.name;
        EXPECT_EQ(0, g_recorded.calls) << c.name;
    }
    EXPECT_TRUE(m_log.Contains("CHECK_COM hr = 80070057: hr"));
}

// The callback on a window of the test's own: an OK button and no tree.
class BrowseCallbackTest : public SendToTest {
protected:
    BrowseCallbackTest()
    {
        m_hWnd = ::CreateWindowExW(0, L"STATIC", L"", WS_OVERLAPPEDWINDOW, 10, 20, 300, 200, nullptr, nullptr,
                                   nullptr, nullptr);
        m_hOk = ::CreateWindowExW(0, L"BUTTON", L"OK", WS_CHILD | WS_VISIBLE, 5, 5, 60, 20, m_hWnd,
                                  reinterpret_cast<HMENU>(IDOK), nullptr, nullptr);
    }
    ~BrowseCallbackTest() override { ::DestroyWindow(m_hWnd); }

    HWND m_hWnd = nullptr;
    HWND m_hOk = nullptr;
};

TEST_F(BrowseCallbackTest, OkOnlyForExistingFoldersAndFilesThatAreNotShortcuts)
{
    const std::wstring strGone = m_temp / L"gone";
    ::CreateDirectoryW(strGone.c_str(), nullptr);
    ItemList pidlGone = ItemOf(strGone);
    ::RemoveDirectoryW(strGone.c_str());

    const std::wstring strLink = m_temp / L"dest.lnk";
    {
        CComPtr<IShellLinkW> spLink;
        ASSERT_EQ(S_OK, spLink.CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER));
        spLink->SetPath(m_strDest.c_str());
        CComQIPtr<IPersistFile> spFile(spLink);
        ASSERT_TRUE(spFile);
        ASSERT_EQ(S_OK, spFile->Save(strLink.c_str(), TRUE));
    }
    ItemList pidlFolder = ItemOf(m_strDest), pidlFile = ItemOf(m_strSrc + L"\\a.txt"), pidlLink = ItemOf(strLink);
    LPITEMIDLIST pidl = nullptr;
    ASSERT_EQ(S_OK, ::SHGetSpecialFolderLocation(nullptr, CSIDL_DRIVES, &pidl));
    ItemList pidlComputer(pidl);

    struct Case {
        const char* name;
        LPCITEMIDLIST pidl;
        bool okEnabled;
    } cases[] = {
        {"folder", pidlFolder.get(), true},
        {"file", pidlFile.get(), true},
        {"no longer there", pidlGone.get(), false},
        {"shortcut", pidlLink.get(), false},
        {"no file-system path", pidlComputer.get(), false},
        {"no item", nullptr, false},
    };
    CChooseDlg panel;
    for (const Case& c : cases) {
        ASSERT_TRUE(c.pidl || !strcmp(c.name, "no item")) << c.name;
        ::EnableWindow(m_hOk, TRUE);
        EXPECT_EQ(0, CSendToDlg::BrowseCallback(m_hWnd, BFFM_SELCHANGED, reinterpret_cast<LPARAM>(c.pidl),
                                                reinterpret_cast<LPARAM>(&panel)))
            << c.name;
        EXPECT_EQ(c.okEnabled, ::IsWindowEnabled(m_hOk) != FALSE) << c.name;
    }
}

TEST_F(BrowseCallbackTest, WithoutTreeTheWindowKeepsItsFormAndGetsNoPanel)
{
    RECT rcBefore = {}, rcAfter = {};
    ::GetWindowRect(m_hWnd, &rcBefore);
    CChooseDlg panel;

    EXPECT_EQ(0, CSendToDlg::BrowseCallback(m_hWnd, BFFM_INITIALIZED, 0, reinterpret_cast<LPARAM>(&panel)));

    ::GetWindowRect(m_hWnd, &rcAfter);
    EXPECT_TRUE(::EqualRect(&rcBefore, &rcAfter));
    EXPECT_EQ(nullptr, panel.m_hWnd);
    EXPECT_EQ("Tessalyへ送る", Utf8Of(TextOf(m_hWnd)));
    EXPECT_NE(0, ::SendMessageW(m_hWnd, WM_GETICON, ICON_BIG, 0));
    EXPECT_NE(0, ::SendMessageW(m_hWnd, WM_GETICON, ICON_SMALL, 0));
}

}  // namespace
