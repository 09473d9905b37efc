// The Explorer window watcher on fake shell windows over real temp folders, and the tab placement
// on fake Explorer window trees built in this process.
#include "bridge/tabposition.h"

#include "fakeshell.h"

#include <gtest/gtest.h>

#include <shlwapi.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using fakeshell::FakeExplorer;
using fakeshell::FakeShellWindows;

// Returns its argument so that the TempFolders constructor can make a folder and store its path in
// one step. CreateDirectoryW makes only the last level, so the parent must exist first; a folder
// that is already there is accepted as it is.
std::wstring MakeFolder(const std::wstring& path)
{
    ::CreateDirectoryW(path.c_str(), nullptr);
    return path;
}

void MakeFile(const std::wstring& path)
{
    // CREATE_ALWAYS empties a file left from an earlier run. The tests need only the name, so
    // nothing is written.
    HANDLE h = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ::CloseHandle(h);
}

void RemoveTree(const std::wstring& path)
{
    // pFrom is a list of paths that ends with an empty one, so the string needs two terminators:
    // this one and the one c_str() adds. With only one the shell would read on past the path.
    std::wstring from = path + L'\0';
    SHFILEOPSTRUCTW op = {};
    op.wFunc = FO_DELETE;
    op.pFrom = from.c_str();
    // No confirmation, progress or error window, which would otherwise hold up an unattended test
    // run.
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
        // The temp path can come in its short 8.3 form. The tests compare folder paths as text, so
        // everything is built on the long form.
        WCHAR szLong[MAX_PATH] = {};
        ::GetLongPathNameW(szTemp, szLong, MAX_PATH);
        // The process id keeps two test runs at the same time apart. GetTempPathW ends its path
        // with a backslash, so the name follows directly.
        base = MakeFolder(std::wstring(szLong) + L"tabpos" + std::to_wstring(::GetCurrentProcessId()));
        root = MakeFolder(base + L"\\Sync");
        docs = MakeFolder(root + L"\\Docs");
        MakeFile(root + L"\\a.txt");
        MakeFile(root + L"\\b.txt");
        // "Sync2" starts with all the letters of "Sync", so a comparison of bare prefixes would
        // wrongly count it as part of the sync folder.
        beside = MakeFolder(base + L"\\Sync2");
    }
    ~TempFolders() { RemoveTree(base); }
    std::wstring base, root, docs, beside;
};

// The collection, counting how often it is asked for its windows.
class CountingShellWindows : public FakeShellWindows {
public:
    // Only the count call is tallied; the answer still comes from the base class. A tally that
    // stands still shows that a scan did not reach the collection.
    HRESULT STDMETHODCALLTYPE get_Count(LONG* Count) override
    {
        ++asked;
        return FakeShellWindows::get_Count(Count);
    }
    int asked = 0;
};

// Joins the thread to a COM apartment for the life of the object. Declare it ahead of whatever
// uses COM, so that it is destroyed after it.
class ComInit {
public:
    ComInit() { ::CoInitialize(nullptr); }
    ~ComInit() { ::CoUninitialize(); }
};

// Runs a CTabPosition whose surroundings are all members of the fixture. The seams capture this
// and read the members when called, so a test changes foreground, tick, syncRoot or frameExists
// and the next scan sees the new value.
class WatcherTest : public ::testing::Test {
protected:
    WatcherTest()
    {
        CTabPosition::Seams seams;
        // Hands out the one shell member each time and counts the calls in created. The AddRef
        // gives the watcher a reference of its own to release, which is why tests can expect refs
        // to be back at 0 once the collection is dropped.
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
            // Keeps a copy of the last record the watcher reported, which the selection tests
            // compare.
            record = info;
            ++records;
        };
        seams.explorerFrameExists = [this] { return frameExists ? TRUE : FALSE; };
        // Each pass runs in the tick here; the scan thread has a test of its own below.
        seams.bScanOnWorker = FALSE;
        watcher.reset(new CTabPosition(seams));
    }

    // The fakes sit behind unique_ptr, so the returned reference and the pointer given to shell
    // stay valid when the vector grows. A test can go on changing the folder or the selection
    // through the reference.
    FakeExplorer& AddExplorer(HWND hWnd, const std::wstring& folder)
    {
        explorers.emplace_back(new FakeExplorer);
        explorers.back()->hWnd = hWnd;
        explorers.back()->folder = folder;
        shell.windows.push_back(explorers.back().get());
        return *explorers.back();
    }

    // Declared first, so COM is started before the other members are made and ended after they are
    // gone.
    ComInit com;
    TempFolders folders;
    CountingShellWindows shell;
    std::vector<std::unique_ptr<FakeExplorer>> explorers;
    bool frameExists = true;
    // Initialised from folders, which therefore has to stay declared above it.
    std::wstring syncRoot = folders.root;
    HWND foreground = nullptr;
    // A clock moved by hand: the tests add milliseconds to it instead of sleeping.
    DWORD tick = 1000;
    ExplorerInfo record = {};
    int records = 0;
    // Declared last and so destroyed first, while the fake collection and the members its seams
    // read still exist.
    std::unique_ptr<CTabPosition> watcher;
};

// Gives distinct values that serve as keys for windows that are never created: 1 gives 0x1004, 2
// gives 0x1008. The cast to INT_PTR widens the number to pointer size first.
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

    // The two windows swap places: the tracked one leaves the sync folder and the other enters it.
    // Both must be listed afterwards, the first with its new folder although that lies outside.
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
    // The window shows the very folder that was the root until now, so only the missing root can
    // keep it off the list.
    syncRoot.clear();
    watcher->ScanExplorerWindows();
    EXPECT_TRUE(watcher->GetWindowList().empty());
}

// The cases run in order on one watcher, so each starts from the record the case before it left.
// The selection of two items must therefore wipe out the record of "Docs".
TEST_F(WatcherTest, SingleSelectionOfTheForegroundWindowBecomesTheRecord)
{
    FakeExplorer& window = AddExplorer(FakeHandle(1), folders.root);
    foreground = window.hWnd;
    watcher->ScanExplorerWindows();  // tracked from this scan on; its selection counts from the next

    struct Case {
        std::vector<std::wstring> selection;
        // When true the fake window fails the query although an item is set in selection; the
        // expected result is the same empty record as for no selection.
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
        // Names the case in a failure message, since the checks in the loop share the same lines.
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
    // Two scans are needed: the first starts tracking the window, the second takes its selection
    // into the record.
    watcher->ScanExplorerWindows();
    watcher->ScanExplorerWindows();
    ASSERT_STREQ(L"a.txt", record.szItemName);

    // The window now in front has a selection of its own but was never in the sync folder. The
    // record must neither take it over nor be cleared by it.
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
    // Exactly the keeping time is still within it; the collection may go only when more than that
    // has passed.
    tick += CTabPosition::kKeepCollectionMs;
    watcher->ScanExplorerWindows();
    EXPECT_TRUE(watcher->HasShellWindows());
    tick += CTabPosition::kKeepCollectionMs + 1;
    watcher->ScanExplorerWindows();
    EXPECT_FALSE(watcher->HasShellWindows());
    // This scan finds no collection and asks for a new one, which brings created to 2.
    watcher->ScanExplorerWindows();
    EXPECT_EQ(2, shell.created);

    // A window resets the mark: fifteen seconds count from the last scan that saw one.
    AddExplorer(FakeHandle(1), folders.root);
    tick += 100000;
    watcher->ScanExplorerWindows();
    shell.windows.clear();
    // Only 1000 ms have passed since the scan that saw the window. Measured from the empty scan
    // before that one it would be 101000 ms, and the collection would be gone.
    tick += 1000;
    watcher->ScanExplorerWindows();
    EXPECT_TRUE(watcher->HasShellWindows());
}

TEST_F(WatcherTest, AfterOpeningTheSyncFolderTheFirstEmptyScanDropsTheCollection)
{
    watcher->ScanExplorerWindows();
    watcher->SetRescanFlag(1);
    // One millisecond is far below the keeping time, so only the flag can explain why the next
    // empty scan drops the collection.
    tick += 1;
    watcher->ScanExplorerWindows();
    EXPECT_FALSE(watcher->HasShellWindows());
    watcher->ScanExplorerWindows();
    tick += 1;
    watcher->ScanExplorerWindows();
    EXPECT_TRUE(watcher->HasShellWindows());  // a new collection starts without the flag
    watcher->Release();
    EXPECT_FALSE(watcher->HasShellWindows());
    // Each reference taken through createShellWindows has been given back, both by the drop and by
    // Release.
    EXPECT_EQ(0, shell.refs);
}

// While no Explorer frame window exists a tick asks nothing of Explorer's process: the collection
// is neither made nor counted. One made while a window was open still goes after the keeping time.
TEST_F(WatcherTest, WithoutAnExplorerFrameTheCollectionIsNotAsked)
{
    frameExists = false;
    for (int i = 0; i < 10; ++i)
        watcher->ScanExplorerWindows();
    EXPECT_EQ(0, shell.created);
    EXPECT_EQ(0, shell.asked);

    frameExists = true;
    AddExplorer(FakeHandle(1), folders.root);
    watcher->ScanExplorerWindows();
    // One scan counts the windows once. The checks below build on this number staying at 1.
    EXPECT_EQ(1, shell.asked);
    EXPECT_EQ(1u, watcher->GetWindowList().size());

    frameExists = false;
    shell.windows.clear();
    tick += CTabPosition::kKeepCollectionMs;
    watcher->ScanExplorerWindows();
    EXPECT_TRUE(watcher->HasShellWindows());
    tick += 1;
    watcher->ScanExplorerWindows();
    EXPECT_FALSE(watcher->HasShellWindows());
    // The collection was dropped by the clock alone, without asking it for its windows again.
    EXPECT_EQ(1, shell.asked);
    EXPECT_EQ(0, shell.refs);
}

// ---- The scan thread against an Explorer that never answers ----

// A shell window list in another process (hungshellwindows.exe) whose every call hangs, handed
// over marshalled as Explorer's list reaches the program.
class HungListProcess {
public:
    HungListProcess()
    {
        const std::wstring tag = std::to_wstring(::GetCurrentProcessId());
        const std::wstring readyName = L"tessaly_hunglist_ready_" + tag;
        const std::wstring enteredName = L"tessaly_hunglist_entered_" + tag;
        const std::wstring releaseName = L"tessaly_hunglist_release_" + tag;
        // The events exist before the process starts, so it can open them by the names on its
        // command line. They are manual-reset, so a signal given before somebody waits is not
        // lost.
        ready = ::CreateEventW(nullptr, TRUE, FALSE, readyName.c_str());
        entered = ::CreateEventW(nullptr, TRUE, FALSE, enteredName.c_str());
        release = ::CreateEventW(nullptr, TRUE, FALSE, releaseName.c_str());
        WCHAR szTemp[MAX_PATH] = {};
        ::GetTempPathW(MAX_PATH, szTemp);
        file = std::wstring(szTemp) + L"hunglist" + tag + L".bin";
        ::DeleteFileW(file.c_str());
        WCHAR szExe[MAX_PATH] = {};
        ::GetModuleFileNameW(nullptr, szExe, MAX_PATH);
        ::PathRemoveFileSpecW(szExe);
        // The two paths are quoted because they may contain spaces; the event names contain none.
        // CreateProcessW may write into the command line, so it gets the string's own buffer and
        // not a constant.
        std::wstring line = L"\"" + std::wstring(szExe) + L"\\hungshellwindows.exe\" \"" + file + L"\" " +
                            readyName + L" " + enteredName + L" " + releaseName;
        STARTUPINFOW si = {};
        si.cb = sizeof(si);
        PROCESS_INFORMATION pi = {};
        if (::CreateProcessW(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
            // Kept for Read, which watches for an early exit, and for the destructor. If the start
            // fails it stays null, and Read then returns false.
            process = pi.hProcess;
            ::CloseHandle(pi.hThread);
        }
    }
    // Lets the hanging calls go first, then ends the process. TerminateProcess returns before the
    // process is gone, so the wait comes before the file is deleted.
    ~HungListProcess()
    {
        ::SetEvent(release);
        if (process) {
            ::TerminateProcess(process, 0);
            ::WaitForSingleObject(process, 10000);
            ::CloseHandle(process);
        }
        for (HANDLE h : {ready, entered, release})
            ::CloseHandle(h);
        ::DeleteFileW(file.c_str());
    }
    // The marshalled list, once the process has written it.
    bool Read()
    {
        // Waiting on the process as well makes Read fail at once if it exits early, instead of
        // after 30 seconds. If both are signalled the lower index is reported, so a list that is
        // ready still counts.
        HANDLE waits[] = {ready, process};
        if (process == nullptr || ::WaitForMultipleObjects(2, waits, FALSE, 30000) != WAIT_OBJECT_0)
            return false;
        HANDLE h = ::CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        if (h == INVALID_HANDLE_VALUE)
            return false;
        bytes.resize(::GetFileSize(h, nullptr));
        DWORD cbRead = 0;
        // Part of a marshalled interface cannot be unmarshalled, so a short read or an empty file
        // counts as failure.
        const bool ok = ::ReadFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &cbRead, nullptr) &&
                        cbRead == bytes.size() && !bytes.empty();
        ::CloseHandle(h);
        return ok;
    }
    // A proxy of the list for the calling thread's apartment.
    HRESULT Unmarshal(IShellWindows** ppList) const
    {
        *ppList = nullptr;
        // Each call fills a stream of its own from bytes, so one call's reading position does not
        // affect the next.
        CComPtr<IStream> spStream;
        HRESULT hr = ::CreateStreamOnHGlobal(nullptr, TRUE, &spStream);
        if (SUCCEEDED(hr))
            hr = spStream->Write(bytes.data(), static_cast<ULONG>(bytes.size()), nullptr);
        // After the write the stream stands at its end; without going back to the start
        // CoUnmarshalInterface would find nothing to read.
        LARGE_INTEGER zero = {};
        if (SUCCEEDED(hr))
            hr = spStream->Seek(zero, STREAM_SEEK_SET, nullptr);
        if (SUCCEEDED(hr))
            hr = ::CoUnmarshalInterface(spStream, IID_IShellWindows, reinterpret_cast<void**>(ppList));
        return hr;
    }

    HANDLE ready = nullptr, entered = nullptr, release = nullptr, process = nullptr;
    std::wstring file;
    std::vector<BYTE> bytes;
};

// The main thread of the test plays the program's: a window whose timer runs the scan as timer 6
// does, in a message loop. A second thread watches it as a user's clicks and the tray would.
struct ScanUi {
    // Proc answers this with 1, while DefWindowProcW would return 0, so the sender can tell that
    // Proc itself ran.
    static constexpr UINT kProbe = WM_APP + 1;
    static constexpr UINT_PTR kTimer = 6;
    static constexpr UINT kTickMs = 20;

    static LRESULT CALLBACK Proc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
    {
        // Null until the test has stored the pointer, so messages sent while the window is being
        // created go to the default handling.
        ScanUi* self = reinterpret_cast<ScanUi*>(::GetWindowLongPtrW(hWnd, GWLP_USERDATA));
        if (self && uMsg == WM_TIMER && wParam == kTimer) {
            // If a scan dispatched messages while it waits, another timer message would enter Proc
            // here and depth would reach 2. The highest value is kept for the check at the end.
            const int depth = ++self->depth;
            self->deepest = std::max(self->deepest.load(), depth);
            self->watcher->ScanExplorerWindows();
            --self->depth;
            // The target is INT_MAX until the second thread sets it, so early ticks do not set the
            // event.
            if (++self->ticks >= self->tickTarget)
                ::SetEvent(self->ticked);
            // The watcher is used only on the window's thread. What the second thread needs to
            // know reaches it through events set here.
            if (self->watcher->GetAbandonedScans() > 0)
                ::SetEvent(self->gaveUp);
            if (self->watcher->GetWindowList().count(self->answering) != 0)
                ::SetEvent(self->found);
            return 0;
        }
        if (uMsg == kProbe)
            return 1;
        return ::DefWindowProcW(hWnd, uMsg, wParam, lParam);
    }

    CTabPosition* watcher = nullptr;
    HWND answering = nullptr;
    // Atomic because the second thread reads ticks and sets tickTarget while the timer runs.
    std::atomic<int> depth{0}, deepest{0}, ticks{0};
    std::atomic<int> tickTarget{INT_MAX};
    HANDLE ticked = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE gaveUp = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE found = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
};

// An Explorer list in another process that never answers: the program's thread keeps answering
// its messages and never runs a scan inside another, the scan is given up after its bound, and
// once Explorer's list answers again a new scan finds its windows.
TEST(ExplorerScanThread, HungExplorerListIsGivenUpAndScannedAgain)
{
    ComInit com;
    TempFolders folders;
    HungListProcess hung;
    ASSERT_TRUE(hung.Read()) << "the hung list's process gave no list";

    FakeShellWindows answering;
    FakeExplorer window;
    window.hWnd = FakeHandle(7);
    window.folder = folders.root;
    answering.windows.push_back(&window);

    std::atomic<bool> released{false};
    std::atomic<DWORD> tick{1000};
    // bScanOnWorker is left at its default here, unlike in WatcherTest, which turns it off. The
    // variables the seams read are therefore atomic where they change during the test.
    CTabPosition::Seams seams;
    // Until released is set, the list is a proxy for the hanging process, unmarshalled on the
    // thread that asks. After that it is the list in this process, which answers with one window.
    seams.createShellWindows = [&](IShellWindows** pp) -> HRESULT {
        if (!released)
            return hung.Unmarshal(pp);
        *pp = &answering;
        answering.AddRef();
        return S_OK;
    };
    seams.foregroundWindow = [] { return static_cast<HWND>(nullptr); };
    seams.tickCount = [&] { return tick.load(); };
    seams.isVistaOrLater = [] { return TRUE; };
    seams.isWindows7OrLater = [] { return TRUE; };
    seams.syncRoot = [&] { return CString(folders.root.c_str()); };
    seams.explorerFrameExists = [] { return TRUE; };
    auto watcher = std::make_unique<CTabPosition>(seams);

    ScanUi ui;
    ui.watcher = watcher.get();
    ui.answering = window.hWnd;
    WNDCLASSW wc = {};
    wc.lpfnWndProc = &ScanUi::Proc;
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.lpszClassName = L"TabScanTestUi";
    ::RegisterClassW(&wc);
    // A message-only window is never shown but still receives timer and sent messages.
    HWND hUi = ::CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
    ASSERT_NE(nullptr, hUi);
    ::SetWindowLongPtrW(hUi, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&ui));
    ::SetTimer(hUi, ScanUi::kTimer, ScanUi::kTickMs, nullptr);

    bool entered = false, answered = false, tickedOn = false, gaveUp = false, foundAgain = false;
    std::atomic<bool> done{false};
    std::thread user([&] {
        // Waits until a call has really arrived in the other process. Moving the clock earlier
        // could let the bound pass with no scan hanging.
        entered = ::WaitForSingleObject(hung.entered, 30000) == WAIT_OBJECT_0;
        // The pass has run past its bound.
        tick += CTabPosition::kScanBoundMs + 1;
        DWORD_PTR result = 0;
        // The main thread must answer this while the list still hangs; a scan blocking that thread
        // would run into the timeout.
        answered = ::SendMessageTimeoutW(hUi, ScanUi::kProbe, 0, 0, SMTO_NORMAL, 10000, &result) && result == 1;
        gaveUp = ::WaitForSingleObject(ui.gaveUp, 10000) == WAIT_OBJECT_0;
        // Ticks go on while Explorer still hangs.
        ui.tickTarget = ui.ticks + 10;
        // Ten more ticks at 20 ms take about 200 ms, well within the wait, if the timer is still
        // being served.
        tickedOn = ::WaitForSingleObject(ui.ticked, 10000) == WAIT_OBJECT_0;
        // Explorer answers again (with a failure, then with a new list).
        released = true;
        ::SetEvent(hung.release);
        foundAgain = ::WaitForSingleObject(ui.found, 10000) == WAIT_OBJECT_0;
        done = true;
        ::PostMessageW(hUi, WM_NULL, 0, 0);
    });
    // The waits of the second thread add up to 70 seconds at most (30 and four times 10), so this
    // limit of 90 ends the loop only if something else is stuck.
    const DWORD dwStart = ::GetTickCount();
    // The timeout of 100 ms lets done and the limit be checked even when no message arrives.
    while (!done && ::GetTickCount() - dwStart < 90000) {
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT);
        MSG msg;
        // Empties the queue, because the wait above returns for new input and not for messages
        // already seen and left there.
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            ::DispatchMessageW(&msg);
    }
    // The results are plain bools written by the other thread; they may be read only after the
    // join.
    user.join();
    ::KillTimer(hUi, ScanUi::kTimer);
    // Goes after the timer has been stopped, so no tick can reach a deleted watcher, and before
    // the locals its seams refer to.
    watcher.reset();
    ::DestroyWindow(hUi);

    EXPECT_TRUE(entered) << "the scan never called the list";
    EXPECT_TRUE(answered) << "the program's thread did not answer while Explorer hung";
    EXPECT_TRUE(gaveUp) << "the scan was not given up after its bound";
    EXPECT_TRUE(tickedOn) << "the timer's ticks stopped while Explorer hung";
    // Exactly 1: the timer did run scans, and none began before the one before it had returned.
    EXPECT_EQ(1, ui.deepest.load()) << "a scan ran inside another";
    EXPECT_TRUE(foundAgain) << "no new scan found Explorer's windows once it answered";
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
    // A second registration of a class in the same process would fail, so the flag makes further
    // calls do nothing.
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
    // The nesting follows Explorer's: frame, tab window, DUI window, container, and in the
    // container the pane and the view as neighbours. With cx 1000 the view starts at 205, 5 pixels
    // after the pane, and is 795 wide.
    explicit FakeFrame(int cx)
    {
        RegisterFakeClasses();
        // A popup without a border, so the client area is exactly cx wide and the expected
        // positions need no correction. WS_EX_NOACTIVATE keeps the window from becoming the active
        // one through a click.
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
    // Takes all child windows with it, and the tab too if SetTabPos has moved it under container.
    ~FakeFrame() { ::DestroyWindow(frame); }
    void SetWidth(int cx)
    {
        // Resizes the frame and the three levels down to container. The pane and the view keep
        // their old sizes, so the placement meets a view that does not yet fit the new width.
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
        // Called here as well as in FakeFrame, because the fixture's windows need their class
        // first. It also means the flag is already set when a test builds a frame on another
        // thread.
        RegisterFakeClasses();
        mainWnd = ::CreateWindowExW(0, L"TabTestMain", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                    ::GetModuleHandleW(nullptr), nullptr);
        // The tab starts hidden, without size and under mainWnd, so a changed parent shows that a
        // placement took place.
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
        // Converts from screen coordinates to those of the tab's current parent. The container
        // starts at the frame's left edge, so left can be compared directly with the frame's
        // width.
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
    // The tab covers 782 to 1000. Its top of 30 and height of 570 are those of the file view.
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
    // Reads the tab's own style bit. IsWindowVisible would also depend on the windows above the
    // tab.
    EXPECT_FALSE(::GetWindowLongW(tab, GWL_STYLE) & WS_VISIBLE);
    // The view starts at 205 and gets the remaining 695 pixels plus the one pixel of overlap, 696
    // in all.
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
    // IsAutoCollapsed marks a narrowing made for lack of room, which a wider window undoes.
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
    // The frame leaves 1000 - 218 - 205 = 577 pixels, far above the 109 at which a tab narrowed
    // for lack of room widens again. The user's choice must still hold on this second placement.
    watcher->SetTabPos(tab);
    EXPECT_FALSE(watcher->IsExpanded());
}

TEST_F(PlacementTest, OtherWindowInFrontLeavesTheTabAsItIs)
{
    FakeFrame f(1000);
    Track(f, folders.root);
    watcher->SetTabPos(tab);
    const RECT before = TabRect();
    // The window now in front is not a tracked Explorer window, so the tab must keep its parent,
    // position and visibility.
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
    // 795 is the width the view was created with. A placement would have left 578 with a wide tab,
    // or 796 on giving the space back.
    EXPECT_EQ(1000 - 205, f.ViewWidth());
}

// An Explorer whose thread stops answering: the placement gives up within its bound and leaves
// the tab where it was.
TEST_F(PlacementTest, HungExplorerIsLeftAlone)
{
    HWND hFrame = nullptr;
    HANDLE hReady = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE hRelease = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // A window belongs to the thread that creates it, and messages from other threads wait until
    // that thread takes them. The frame is built here, so it stops answering while this thread
    // sleeps, and it is destroyed here too.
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
    // The scan still lists the window, because the fake collection answers in this thread; only
    // the window itself hangs.
    ASSERT_EQ(1u, watcher->GetWindowList().size());

    watcher->SetTabPos(tab);
    // Still the parent the fixture gave it: the tab was not moved into a window that does not
    // answer.
    EXPECT_EQ(mainWnd, ::GetParent(tab));
    ::SetEvent(hRelease);
    // The thread uses the events and hFrame by reference, so it must end before the handles are
    // closed.
    explorer.join();
    ::CloseHandle(hReady);
    ::CloseHandle(hRelease);
}

}  // namespace
