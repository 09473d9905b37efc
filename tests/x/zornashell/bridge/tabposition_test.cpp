// The Explorer window watcher on fake shell windows over real temp folders, and the tab placement
// on fake Explorer window trees built in this process.
#include "bridge/tabposition.h"

#include "fakeshell.h"

#include <gtest/gtest.h>

#include <shlwapi.h>

#include <memory>
#include <string>
#include <thread>

namespace {

using fakeshell::FakeExplorer;
using fakeshell::FakeShellWindows;

std::wstring MakeFolder(const std::wstring& path)
{
    ::CreateDirectoryW(path.c_str(), nullptr);
    return path;
}

void MakeFile(const std::wstring& path)
{
    HANDLE h = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ::CloseHandle(h);
}

void RemoveTree(const std::wstring& path)
{
    std::wstring from = path + L'\0';
    SHFILEOPSTRUCTW op = {};
    op.wFunc = FO_DELETE;
    op.pFrom = from.c_str();
    op.fFlags = FOF_NO_UI;
    ::SHFileOperationW(&op);
}

// The sync folder "Sync" (a.txt, Docs\) beside "Sync2" in a temp folder of the test.
class TempFolders {
public:
    TempFolders()
    {
        WCHAR szTemp[MAX_PATH] = {};
        ::GetTempPathW(MAX_PATH, szTemp);
        WCHAR szLong[MAX_PATH] = {};
        ::GetLongPathNameW(szTemp, szLong, MAX_PATH);
        base = MakeFolder(std::wstring(szLong) + L"tabpos" + std::to_wstring(::GetCurrentProcessId()));
        root = MakeFolder(base + L"\\Sync");
        docs = MakeFolder(root + L"\\Docs");
        MakeFile(root + L"\\a.txt");
        MakeFile(root + L"\\b.txt");
        beside = MakeFolder(base + L"\\Sync2");
    }
    ~TempFolders() { RemoveTree(base); }
    std::wstring base, root, docs, beside;
};

class ComInit {
public:
    ComInit() { ::CoInitialize(nullptr); }
    ~ComInit() { ::CoUninitialize(); }
};

class WatcherTest : public ::testing::Test {
protected:
    WatcherTest()
    {
        CTabPosition::Seams seams;
        seams.createShellWindows = [this](IShellWindows** pp) {
            ++shell.created;
            *pp = &shell;
            shell.AddRef();
            return S_OK;
        };
        seams.foregroundWindow = [this] { return foreground; };
        seams.tickCount = [this] { return tick; };
        seams.isVistaOrLater = [] { return TRUE; };
        seams.isWindows7OrLater = [] { return TRUE; };
        seams.syncRoot = [this] { return CString(syncRoot.c_str()); };
        seams.setExplorerInfo = [this](const ExplorerInfo& info) {
            record = info;
            ++records;
        };
        watcher.reset(new CTabPosition(seams));
    }

    FakeExplorer& AddExplorer(HWND hWnd, const std::wstring& folder)
    {
        explorers.emplace_back(new FakeExplorer);
        explorers.back()->hWnd = hWnd;
        explorers.back()->folder = folder;
        shell.windows.push_back(explorers.back().get());
        return *explorers.back();
    }

    ComInit com;
    TempFolders folders;
    FakeShellWindows shell;
    std::vector<std::unique_ptr<FakeExplorer>> explorers;
    std::wstring syncRoot = folders.root;
    HWND foreground = nullptr;
    DWORD tick = 1000;
    ExplorerInfo record = {};
    int records = 0;
    std::unique_ptr<CTabPosition> watcher;
};

HWND FakeHandle(int n) { return reinterpret_cast<HWND>(static_cast<INT_PTR>(0x1000 + n * 4)); }

TEST_F(WatcherTest, TracksWindowsThatEnterTheSyncFolderAndKeepsThem)
{
    FakeExplorer& inRoot = AddExplorer(FakeHandle(1), folders.docs);
    FakeExplorer& beside = AddExplorer(FakeHandle(2), folders.beside);
    // The sync folder's name in another case is the same folder; "Sync2" is not under "Sync".
    syncRoot = CString(folders.root.c_str()).MakeUpper().GetString();
    watcher->ScanExplorerWindows();
    ASSERT_EQ(1u, watcher->GetWindowList().size());
    EXPECT_EQ(folders.docs, std::wstring(watcher->GetWindowList().at(inRoot.hWnd)));

    beside.folder = folders.root;
    inRoot.folder = folders.beside;
    watcher->ScanExplorerWindows();
    ASSERT_EQ(2u, watcher->GetWindowList().size());
    EXPECT_EQ(folders.beside, std::wstring(watcher->GetWindowList().at(inRoot.hWnd)));
    EXPECT_EQ(folders.root, std::wstring(watcher->GetWindowList().at(beside.hWnd)));
}

TEST_F(WatcherTest, NoSyncRootTracksNothing)
{
    AddExplorer(FakeHandle(1), folders.root);
    syncRoot.clear();
    watcher->ScanExplorerWindows();
    EXPECT_TRUE(watcher->GetWindowList().empty());
}

TEST_F(WatcherTest, SingleSelectionOfTheForegroundWindowBecomesTheRecord)
{
    FakeExplorer& window = AddExplorer(FakeHandle(1), folders.root);
    foreground = window.hWnd;
    watcher->ScanExplorerWindows();  // tracked from this scan on; its selection counts from the next

    struct Case {
        std::vector<std::wstring> selection;
        bool fail;
        const wchar_t* item;  // null: the all-zero record
        int isFolder;
    };
    const Case cases[] = {
        {{L"a.txt"}, false, L"a.txt", 0},
        {{L"Docs"}, false, L"Docs", 1},
        {{L"a.txt", L"b.txt"}, false, nullptr, 0},
        {{}, false, nullptr, 0},
        {{L"a.txt"}, true, nullptr, 0},
    };
    for (const Case& c : cases) {
        window.selection = c.selection;
        window.failSelection = c.fail;
        watcher->ScanExplorerWindows();
        SCOPED_TRACE(c.item ? c.item : L"(none)");
        if (c.item == nullptr) {
            EXPECT_STREQ(L"", record.szFolderPath);
            EXPECT_STREQ(L"", record.szItemName);
        } else {
            EXPECT_EQ(folders.root, std::wstring(record.szFolderPath));
            EXPECT_STREQ(c.item, record.szItemName);
        }
        EXPECT_EQ(c.isFolder, record.bIsFolder);
    }
}

TEST_F(WatcherTest, UntrackedForegroundWindowNeverChangesTheRecord)
{
    FakeExplorer& tracked = AddExplorer(FakeHandle(1), folders.root);
    FakeExplorer& other = AddExplorer(FakeHandle(2), folders.beside);
    tracked.selection = {L"a.txt"};
    foreground = tracked.hWnd;
    watcher->ScanExplorerWindows();
    watcher->ScanExplorerWindows();
    ASSERT_STREQ(L"a.txt", record.szItemName);

    other.selection = {L"x"};
    foreground = other.hWnd;
    watcher->ScanExplorerWindows();
    EXPECT_STREQ(L"a.txt", record.szItemName);
    EXPECT_EQ(folders.root, std::wstring(record.szFolderPath));
}

TEST_F(WatcherTest, CollectionIsDroppedAfterFifteenSecondsWithoutWindows)
{
    watcher->ScanExplorerWindows();
    ASSERT_TRUE(watcher->HasShellWindows());
    tick += CTabPosition::kKeepCollectionMs;
    watcher->ScanExplorerWindows();
    EXPECT_TRUE(watcher->HasShellWindows());
    tick += CTabPosition::kKeepCollectionMs + 1;
    watcher->ScanExplorerWindows();
    EXPECT_FALSE(watcher->HasShellWindows());
    watcher->ScanExplorerWindows();
    EXPECT_EQ(2, shell.created);

    // A window resets the mark: fifteen seconds count from the last scan that saw one.
    AddExplorer(FakeHandle(1), folders.root);
    tick += 100000;
    watcher->ScanExplorerWindows();
    shell.windows.clear();
    tick += 1000;
    watcher->ScanExplorerWindows();
    EXPECT_TRUE(watcher->HasShellWindows());
}

TEST_F(WatcherTest, AfterOpeningTheSyncFolderTheFirstEmptyScanDropsTheCollection)
{
    watcher->ScanExplorerWindows();
    watcher->SetRescanFlag(1);
    tick += 1;
    watcher->ScanExplorerWindows();
    EXPECT_FALSE(watcher->HasShellWindows());
    watcher->ScanExplorerWindows();
    tick += 1;
    watcher->ScanExplorerWindows();
    EXPECT_TRUE(watcher->HasShellWindows());  // a new collection starts without the flag
    watcher->Release();
    EXPECT_FALSE(watcher->HasShellWindows());
    EXPECT_EQ(0, shell.refs);
}

// ---- Placement on fake Explorer windows ----

LRESULT CALLBACK PlainProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    return ::DefWindowProcW(hWnd, uMsg, wParam, lParam);
}

void RegisterFakeClasses()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    for (LPCWSTR szClass : {L"CabinetWClass", L"ShellTabWindowClass", L"DUIViewWndClassName", L"DirectUIHWND",
                            L"SHELLDLL_DefView", L"NamespaceTreeControl", L"CtrlNotifySink", L"TabTestMain"}) {
        WNDCLASSW wc = {};
        wc.lpfnWndProc = PlainProc;
        wc.hInstance = ::GetModuleHandleW(nullptr);
        wc.lpszClassName = szClass;
        ::RegisterClassW(&wc);
    }
}

HWND MakeChild(LPCWSTR szClass, HWND hParent, int x, int y, int cx, int cy)
{
    return ::CreateWindowExW(0, szClass, L"", WS_CHILD | WS_VISIBLE, x, y, cx, cy, hParent, nullptr,
                             ::GetModuleHandleW(nullptr), nullptr);
}

// An Explorer frame of width cx x 600: navigation pane 200 wide, the file view beside it.
struct FakeFrame {
    explicit FakeFrame(int cx)
    {
        RegisterFakeClasses();
        frame = ::CreateWindowExW(WS_EX_NOACTIVATE, L"CabinetWClass", L"", WS_POPUP | WS_VISIBLE, 0, 0, cx, 600, nullptr, nullptr,
                                  ::GetModuleHandleW(nullptr), nullptr);
        const HWND hTab = MakeChild(L"ShellTabWindowClass", frame, 0, 0, cx, 600);
        const HWND hDui = MakeChild(L"DUIViewWndClassName", hTab, 0, 0, cx, 600);
        container = MakeChild(L"DirectUIHWND", hDui, 0, 0, cx, 600);
        paneParent = MakeChild(L"CtrlNotifySink", container, 0, 0, 200, 600);
        MakeChild(L"NamespaceTreeControl", paneParent, 0, 0, 200, 600);
        viewParent = MakeChild(L"CtrlNotifySink", container, 205, 30, cx - 205, 570);
        defView = MakeChild(L"SHELLDLL_DefView", viewParent, 0, 0, cx - 205, 570);
        view = MakeChild(L"DirectUIHWND", defView, 0, 0, cx - 205, 570);
    }
    ~FakeFrame() { ::DestroyWindow(frame); }
    void SetWidth(int cx)
    {
        for (HWND h : {frame, ::GetParent(::GetParent(container)), ::GetParent(container), container})
            ::SetWindowPos(h, nullptr, 0, 0, cx, 600, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    int ViewWidth() const
    {
        RECT rc = {};
        ::GetWindowRect(view, &rc);
        return rc.right - rc.left;
    }
    HWND frame, container, paneParent, viewParent, defView, view;
};

class PlacementTest : public WatcherTest {
protected:
    PlacementTest()
    {
        RegisterFakeClasses();
        mainWnd = ::CreateWindowExW(0, L"TabTestMain", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                    ::GetModuleHandleW(nullptr), nullptr);
        tab = ::CreateWindowExW(0, L"TabTestMain", L"", WS_CHILD, 0, 0, 0, 0, mainWnd, nullptr,
                                ::GetModuleHandleW(nullptr), nullptr);
    }
    ~PlacementTest() override
    {
        ::DestroyWindow(tab);
        ::DestroyWindow(mainWnd);
    }
    RECT TabRect() const
    {
        RECT rc = {};
        ::GetWindowRect(tab, &rc);
        ::MapWindowPoints(nullptr, ::GetParent(tab), reinterpret_cast<POINT*>(&rc), 2);
        return rc;
    }
    // Tracks the frame with the folder and makes it the foreground window.
    void Track(FakeFrame& f, const std::wstring& folder)
    {
        AddExplorer(f.frame, folder);
        foreground = f.frame;
        watcher->ScanExplorerWindows();
    }

    HWND mainWnd = nullptr;
    HWND tab = nullptr;
};

TEST_F(PlacementTest, TabGoesToTheRightOfTheViewOfTheFrontWindow)
{
    FakeFrame f(1000);
    Track(f, folders.root);
    watcher->SetTabPos(tab);
    EXPECT_EQ(f.container, ::GetParent(tab));
    EXPECT_TRUE(::GetWindowLongW(tab, GWL_STYLE) & WS_VISIBLE);
    const RECT rc = TabRect();
    EXPECT_EQ(1000 - 218, rc.left);
    EXPECT_EQ(218, rc.right - rc.left);
    EXPECT_EQ(30, rc.top);
    EXPECT_EQ(570, rc.bottom - rc.top);
    // Navigation pane 200 + 5, tab 218, one pixel of overlap.
    EXPECT_EQ(1000 - 205 - 218 + 1, f.ViewWidth());
}

TEST_F(PlacementTest, FrontWindowOutsideTheSyncFolderHidesTheTabAndGetsItsViewBack)
{
    FakeFrame inside(1000);
    FakeFrame outside(900);
    Track(inside, folders.root);
    watcher->SetTabPos(tab);
    ASSERT_EQ(inside.container, ::GetParent(tab));

    // A tracked window that navigated out of the sync folder, now in front.
    Track(outside, folders.root);
    explorers.back()->folder = folders.beside;
    watcher->ScanExplorerWindows();
    watcher->SetTabPos(tab);
    EXPECT_FALSE(::GetWindowLongW(tab, GWL_STYLE) & WS_VISIBLE);
    EXPECT_EQ(900 - 205 + 1, outside.ViewWidth());
    // The window left behind gets its whole view back once it is no longer the last one used.
    watcher->SetTabPos(tab);
    EXPECT_EQ(1000 - 205 + 1, inside.ViewWidth());
}

TEST_F(PlacementTest, NarrowWindowNarrowsTheTabAndWideningRestoresIt)
{
    FakeFrame f(1000);
    Track(f, folders.root);
    watcher->SetTabPos(tab);
    // 520 - 218 - 205 = 97 pixels free: below 109.
    f.SetWidth(520);
    watcher->SetTabPos(tab);
    EXPECT_FALSE(watcher->IsExpanded());
    EXPECT_TRUE(watcher->IsAutoCollapsed());
    EXPECT_EQ(8, TabRect().right - TabRect().left);
    EXPECT_EQ(520 - 8, TabRect().left);
    // 532 - 218 - 205 = 109: wide again.
    f.SetWidth(532);
    watcher->SetTabPos(tab);
    EXPECT_TRUE(watcher->IsExpanded());
    EXPECT_EQ(218, TabRect().right - TabRect().left);
}

TEST_F(PlacementTest, TabNarrowedByTheUserStaysNarrow)
{
    FakeFrame f(1000);
    Track(f, folders.root);
    watcher->SetExpandState(FALSE, TRUE);
    watcher->SetTabPos(tab);
    EXPECT_EQ(8, TabRect().right - TabRect().left);
    watcher->SetTabPos(tab);
    EXPECT_FALSE(watcher->IsExpanded());
}

TEST_F(PlacementTest, OtherWindowInFrontLeavesTheTabAsItIs)
{
    FakeFrame f(1000);
    Track(f, folders.root);
    watcher->SetTabPos(tab);
    const RECT before = TabRect();
    foreground = mainWnd;
    watcher->SetTabPos(tab);
    EXPECT_EQ(f.container, ::GetParent(tab));
    EXPECT_EQ(before.left, TabRect().left);
    EXPECT_TRUE(::GetWindowLongW(tab, GWL_STYLE) & WS_VISIBLE);
}

TEST_F(PlacementTest, NullTabIsOnlyForgotten)
{
    FakeFrame f(1000);
    Track(f, folders.root);
    watcher->SetTabPos(nullptr);
    EXPECT_EQ(1000 - 205, f.ViewWidth());
}

// An Explorer whose thread stops answering: the placement gives up within its bound and leaves
// the tab where it was.
TEST_F(PlacementTest, HungExplorerIsLeftAlone)
{
    HWND hFrame = nullptr;
    HANDLE hReady = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE hRelease = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::thread explorer([&] {
        FakeFrame f(1000);
        hFrame = f.frame;
        ::SetEvent(hReady);
        ::WaitForSingleObject(hRelease, 30000);  // not pumping: hung
    });
    ::WaitForSingleObject(hReady, 30000);
    AddExplorer(hFrame, folders.root);
    foreground = hFrame;
    watcher->ScanExplorerWindows();
    ASSERT_EQ(1u, watcher->GetWindowList().size());

    watcher->SetTabPos(tab);
    EXPECT_EQ(mainWnd, ::GetParent(tab));
    ::SetEvent(hRelease);
    explorer.join();
    ::CloseHandle(hReady);
    ::CloseHandle(hRelease);
}

}  // namespace
