// The shell repairs behind the exports, linked with the extension's library: the places bar put
// back, the Explorer windows closed before the sync folder goes, the virtual disk's drive letter
// removed from a device table of the test's own, and the rules of the elevated calls.
#include "privilege/privilegecom.h"
#include "shellfolder/closewindowhelper.h"
#include "shellfolder/shellfolderhelper.h"
#include "logtestsupport.h"
#include "support/testsupport.h"
#include "xdrive/xdrivehelper.h"

#include <atlbase.h>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr wchar_t kPlacesBar[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\Comdlg32\\PlacesBar";

// The terminating null is part of the stored data, as the registry expects for string types:
// D:\Sync has 7 characters and gives 16 bytes.
std::vector<BYTE> StringBytes(const std::wstring& text)
{
    const BYTE* p = reinterpret_cast<const BYTE*>(text.c_str());
    return std::vector<BYTE>(p, p + (text.size() + 1) * sizeof(wchar_t));
}

struct RegValue {
    bool present = false;
    DWORD type = REG_NONE;
    std::vector<BYTE> data;
};

// Asks for the size first and then reads into a buffer of that size, so a value of any length
// comes back whole. A missing key or value leaves present false and the data empty.
RegValue ReadValue(LPCWSTR szName)
{
    RegValue value;
    CRegKey key;
    DWORD cb = 0;
    if (key.Open(HKEY_CURRENT_USER, kPlacesBar, KEY_READ) != ERROR_SUCCESS ||
        RegQueryValueExW(key, szName, nullptr, &value.type, nullptr, &cb) != ERROR_SUCCESS)
        return value;
    value.data.resize(cb);
    value.present = RegQueryValueExW(key, szName, nullptr, &value.type, value.data.data(), &cb) == ERROR_SUCCESS;
    return value;
}

// An ASSERT leaves only the function it stands in, so a failed write is reported here while the
// calling test runs on.
void WriteValue(LPCWSTR szName, DWORD type, const std::vector<BYTE>& data)
{
    CRegKey key;
    ASSERT_EQ(ERROR_SUCCESS, key.Create(HKEY_CURRENT_USER, kPlacesBar));
    ASSERT_EQ(ERROR_SUCCESS, RegSetValueExW(key, szName, 0, type, data.data(), static_cast<DWORD>(data.size())));
}

// One row of the table: which values exist before the call, and what must be left afterwards.
// writePlace defaults to true so that only the row without a place2 entry has to spell it out.
struct PlacesCase {
    const char* name;
    bool writeIndex;
    bool writeSaved;
    size_t savedChars;  // of the saved path
    HRESULT expected;
    bool restored;  // place2 holds the saved path afterwards (else: unchanged or deleted, below)
    // This checks only that place2 is absent at the end, so it also holds for the row that never
    // wrote it.
    bool place2Deleted;
    bool writePlace = true;
};

// GoogleTest finds this overload by the argument's type and prints the row's name instead of its
// raw bytes.
void PrintTo(const PlacesCase& c, std::ostream* os) { *os << c.name; }

class PlacesBarTest : public ::testing::TestWithParam<PlacesCase> {
protected:
    // The fixture is built anew for each row, so the override is in place before the body writes
    // its first value.
    testsupport::UserKeyOverride m_user;
};

TEST_P(PlacesBarTest, PutsBackTheReplacedEntryOrChangesNothing)
{
    const PlacesCase& c = GetParam();
    const std::wstring ours = L"D:\\Sync";
    // savedChars counts only the letters after the three-character root: 400 gives a path of 403
    // characters, which is 808 bytes with the terminator.
    const std::wstring saved = L"C:\\" + std::wstring(c.savedChars, L'p');
    if (c.writePlace)
        WriteValue(L"place2", REG_SZ, StringBytes(ours));
    if (c.writeIndex) {
        // The index names the entry that was replaced, so 2 stands for place2. The vector below
        // takes the DWORD's four bytes as they lie in memory.
        const DWORD dwIndex = 2;
        WriteValue(L"VeltaValueIndex", REG_DWORD,
                   std::vector<BYTE>(reinterpret_cast<const BYTE*>(&dwIndex), reinterpret_cast<const BYTE*>(&dwIndex + 1)));
    }
    // The saved value has another type than the REG_SZ written to place2, so the check after the
    // call can tell that the type is put back along with the text.
    if (c.writeSaved)
        WriteValue(L"VeltaReplaceValue", REG_EXPAND_SZ, StringBytes(saved));

    EXPECT_EQ(c.expected, RestorePlacesBar()) << c.name;

    const RegValue place2 = ReadValue(L"place2");
    if (c.restored) {
        EXPECT_EQ(static_cast<DWORD>(REG_EXPAND_SZ), place2.type) << c.name;
        EXPECT_EQ(StringBytes(saved), place2.data) << c.name;
    } else if (c.place2Deleted) {
        EXPECT_FALSE(place2.present) << c.name;
    } else {
        // In the remaining rows the call fails, and place2 must still hold the very bytes written
        // above.
        EXPECT_EQ(StringBytes(ours), place2.data) << c.name;
    }
    // Success uses up both saved values, so nothing is left for a second run to apply. After a
    // failure each must be there exactly if the row wrote it, so that the saved path isn't lost.
    if (SUCCEEDED(c.expected)) {
        EXPECT_FALSE(ReadValue(L"VeltaValueIndex").present) << c.name;
        EXPECT_FALSE(ReadValue(L"VeltaReplaceValue").present) << c.name;
    } else {
        EXPECT_EQ(c.writeIndex, ReadValue(L"VeltaValueIndex").present) << c.name;
        EXPECT_EQ(c.writeSaved, ReadValue(L"VeltaReplaceValue").present) << c.name;
    }
}

// The rows are named by index because their descriptions contain spaces, which GoogleTest doesn't
// accept in test names. An index without a saved path still succeeds: there was no earlier entry,
// so place2 is deleted.
INSTANTIATE_TEST_SUITE_P(
    Cases, PlacesBarTest,
    ::testing::Values(PlacesCase{"short saved path", true, true, 20, S_OK, true, false},
                      // 400 characters: 800 bytes, beyond what a 260-byte read holds.
                      PlacesCase{"long saved path", true, true, 400, S_OK, true, false},
                      PlacesCase{"nothing saved", true, false, 0, S_OK, false, true},
                      PlacesCase{"no index", false, true, 20, E_FAIL, false, false},
                      PlacesCase{"place entry missing", true, true, 20, E_FAIL, false, true, false},
                      PlacesCase{"saved value too large to be ours", true, true, 40000, E_FAIL, false, false}),
    [](const ::testing::TestParamInfo<PlacesCase>& info) { return std::to_string(info.index); });

// The failed checks of the folder helpers, in the words support searches the log for.
TEST(ShellFolderHelpers, FailedChecksLogTheirFixedTexts)
{
    testsupport::UserKeyOverride user;
    logtest::CapturedLog log;
    const struct {
        const char* text;
        std::function<HRESULT()> action;
        HRESULT expected;
    } rows[] = {
        {"*ASSERT*: szValue", [] { return SetFolderShortcutTarget(nullptr); }, E_POINTER},
        {"ERROR_CHECK_BOOLEX:lResult == ERROR_SUCCESSMSG: Open Register "
         "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\Comdlg32\\PlacesBar Failed!",
         [] { return RestorePlacesBar(); }, E_FAIL},
    };
    // The second row relies on no PlacesBar key having been created in this test, so that opening
    // it fails.
    for (const auto& row : rows) {
        EXPECT_EQ(row.expected, row.action()) << row.text;
        EXPECT_TRUE(log.Contains(row.text)) << row.text;
    }
}

TEST(PlacesBar, MissingKeyFails)
{
    testsupport::UserKeyOverride user;
    EXPECT_EQ(E_FAIL, RestorePlacesBar());
}

// ---- Explorer windows ----

std::set<HWND> g_closeRequests;

// The low four bits of wParam are used by the system and must be masked off before comparing with
// SC_CLOSE. The request isn't passed on to DefWindowProcW, which would destroy the window while
// the test still needs its handle.
LRESULT CALLBACK RecordingWndProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    if (uMsg == WM_SYSCOMMAND && (wParam & 0xFFF0) == SC_CLOSE) {
        // This runs on the thread that owns the window and the set has no lock, so a test with
        // windows on other threads reads it only after joining them.
        g_closeRequests.insert(hWnd);
        return 0;
    }
    return DefWindowProcW(hWnd, uMsg, wParam, lParam);
}

// A window class of this process whose windows record the close requests they get.
ATOM RegisterRecordingClass(LPCWSTR szName)
{
    WNDCLASSW wc = {};
    wc.lpfnWndProc = RecordingWndProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = szName;
    return RegisterClassW(&wc);
}

HWND MakeWindow()
{
    // A class name can be registered only once in a process, so the static makes later calls reuse
    // the first registration.
    static const ATOM atom = RegisterRecordingClass(L"TessalyTestExplorerWindow");
    (void)atom;
    return CreateWindowExW(0, L"TessalyTestExplorerWindow", L"", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr,
                           GetModuleHandleW(nullptr), nullptr);
}

// Posted messages reach a window procedure only when the owning thread dispatches them. This
// empties the calling thread's queue without waiting for more.
void PumpPosted()
{
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageW(&msg);
}

TEST(CloseWindowHelper, ClosesOnlyWindowsShowingTheFolderOrBelow)
{
    g_closeRequests.clear();
    struct Shown {
        std::vector<const wchar_t*> texts;  // of the window's children
        bool closed;
    };
    // The rows fix the matching rules: case is ignored, a label may precede the path, and the
    // match must end at a whole folder name. So d:\sync2 stays open although it begins with
    // d:\sync.
    const std::vector<Shown> shown = {
        {{L"d:\\sync"}, true},
        {{L"", L"アドレス: D:\\Sync\\"}, true},
        {{L"表示", L"D:\\SYNC\\photos\\2012"}, true},
        {{L"d:\\sync2"}, false},
        {{L"アドレス: d:\\sync2\\a"}, false},
        {{L"d:\\syn"}, false},
        {{L"c:\\d\\sync"}, false},
        {{}, false},  // a window that gave no text
    };
    std::vector<ShellWindowTexts> windows;
    for (const Shown& s : shown) {
        ShellWindowTexts window;
        window.hWnd = MakeWindow();
        for (const wchar_t* szText : s.texts)
            window.texts.push_back(szText);
        windows.push_back(window);
    }
    // The lambda takes the place of the search for windows, so only the listed texts decide. The
    // folder is passed with a trailing backslash, which must not keep d:\sync from matching.
    CCloseWindowHelper helper([&] { return windows; });
    helper.CloseWindowsShowing(L"D:\\Sync\\");
    PumpPosted();
    for (size_t i = 0; i < shown.size(); ++i) {
        EXPECT_EQ(shown[i].closed, g_closeRequests.count(windows[i].hWnd) == 1) << i;
        DestroyWindow(windows[i].hWnd);
    }
}

// Explorer windows on a thread of their own, each with 20 children whose text is the address it
// shows. A stalled window's thread stops answering once they are built.
class CExplorerWindows {
public:
    // Both events are manual-reset, so once set they stay set, however late a wait on them begins.
    CExplorerWindows(const std::vector<std::wstring>& addresses, bool bStall)
        : m_hBuilt(CreateEventW(nullptr, TRUE, FALSE, nullptr)), m_hEnd(CreateEventW(nullptr, TRUE, FALSE, nullptr))
    {
        // The addresses are captured by value because the caller's list may be a temporary. The
        // thread starts in the constructor body, when all the members it uses exist.
        m_thread = std::thread([this, addresses, bStall] {
            for (const std::wstring& address : addresses) {
                // A window belongs to the thread that created it: only that thread can answer its
                // messages or destroy it. That is why creation, pumping and DestroyWindow all take
                // place in this lambda.
                HWND hWnd = CreateWindowExW(0, L"CabinetWClass", L"", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr,
                                            GetModuleHandleW(nullptr), nullptr);
                for (int i = 0; i < 20; ++i)
                    CreateWindowExW(0, L"STATIC", address.c_str(), WS_CHILD, 0, 0, 5, 5, hWnd, nullptr,
                                    GetModuleHandleW(nullptr), nullptr);
                m_windows.push_back(hWnd);
            }
            // From here on m_windows is only read, so the test may use it without a lock once the
            // constructor returns.
            SetEvent(m_hBuilt);
            if (bStall) {
                // Answers nothing, and never takes up what was sent meanwhile: those senders have
                // given up, and their buffers are gone.
                WaitForSingleObject(m_hEnd, 30000);
            } else {
                MSG msg;
                // The result WAIT_OBJECT_0 + 1 means new input and keeps the loop going. The end
                // event, or 30 seconds without input, ends it.
                do {
                    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
                        DispatchMessageW(&msg);
                } while (MsgWaitForMultipleObjects(1, &m_hEnd, FALSE, 30000, QS_ALLINPUT) == WAIT_OBJECT_0 + 1);
                // When the event and input are both ready, the wait reports the event. This last
                // pass delivers a close request that was posted just before End.
                while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
                    DispatchMessageW(&msg);
            }
            for (HWND hWnd : m_windows)
                DestroyWindow(hWnd);
        });
        WaitForSingleObject(m_hBuilt, 30000);
    }
    ~CExplorerWindows()
    {
        // The thread waits on m_hEnd, so it must be joined before the handles are closed.
        End();
        CloseHandle(m_hBuilt);
        CloseHandle(m_hEnd);
    }
    CExplorerWindows(const CExplorerWindows&) = delete;
    CExplorerWindows& operator=(const CExplorerWindows&) = delete;

    // May be called more than once: the tests call it to collect results, and the destructor calls
    // it again, when there is no thread left to join.
    void End()
    {
        SetEvent(m_hEnd);
        if (m_thread.joinable())
            m_thread.join();
    }
    // The handles stay in the list after End has destroyed the windows, and then serve only as
    // keys into the recorded requests.
    const std::vector<HWND>& Windows() const { return m_windows; }

private:
    HANDLE m_hBuilt;
    HANDLE m_hEnd;
    std::vector<HWND> m_windows;
    std::thread m_thread;
};

TEST(CloseWindowHelper, AWindowThatDoesNotAnswerCostsOneShortWait)
{
    // The class must exist before the two objects below create their windows from it.
    static const ATOM atom = RegisterRecordingClass(L"CabinetWClass");  // as Explorer's windows are
    ASSERT_NE(0, atom);
    g_closeRequests.clear();
    const std::wstring folder = testsupport::UniqueName(L"D:\\Sync");
    CExplorerWindows stalled({L"アドレス: " + folder, L"アドレス: " + folder}, true);
    CExplorerWindows answering({L"アドレス: " + folder + L"\\photos", L"アドレス: C:\\Other"}, false);

    // The unsigned difference stays right even if the tick count wraps in between. Two stalled
    // windows at one wait each stay well below the limit of ten waits, while a wait per child
    // would make 40.
    const DWORD dwStart = GetTickCount();
    CCloseWindowHelper().CloseWindowsShowing(folder.c_str());
    const DWORD dwSpent = GetTickCount() - dwStart;
    // Joining this thread first makes sure that its pending close requests have been recorded
    // before the set is read.
    answering.End();
    stalled.End();
    // One unanswered send per stalled window, not one per child (20 children: 2 s a window).
    EXPECT_LT(dwSpent, 10 * kWindowTextWaitMs);
    EXPECT_EQ(1u, g_closeRequests.count(answering.Windows()[0]));
    EXPECT_EQ(0u, g_closeRequests.count(answering.Windows()[1]));
}

TEST(CloseWindowHelper, EmptyFolderClosesNothing)
{
    // An empty path is a prefix of every address, so the helper has to stop before it even asks
    // for the windows.
    bool bAsked = false;
    CCloseWindowHelper helper([&] {
        bAsked = true;
        return std::vector<ShellWindowTexts>();
    });
    helper.CloseWindowsShowing(L"");
    EXPECT_FALSE(bAsked);
}

// ---- The virtual disk's drive letter ----

// A DOS device table: each name's stacked targets, newest first.
struct DeviceTable {
    std::map<std::wstring, std::vector<std::wstring>> devices;
    std::vector<std::wstring> removals;
    int impersonations = 0;
    int reverts = 0;

    // The lambdas hold a pointer to this table, so it must outlive the returned calls and stay
    // where it is.
    DosDeviceCalls Calls()
    {
        DosDeviceCalls calls;
        calls.query = [this](LPCWSTR szDevice, LPWSTR szTargets, DWORD cchMax) -> DWORD {
            auto it = devices.find(szDevice);
            if (it == devices.end() || it->second.empty()) {
                SetLastError(ERROR_FILE_NOT_FOUND);
                return 0;
            }
            // The list has the layout of QueryDosDeviceW: each target ends in a null and one more
            // null closes the list. The returned length counts them all, so \Device\CdRom0 with
            // its 14 characters gives 16, and a buffer of 15 is refused.
            std::wstring list;
            for (const std::wstring& target : it->second)
                list += target + L'\0';
            list += L'\0';
            if (list.size() > cchMax) {
                SetLastError(ERROR_INSUFFICIENT_BUFFER);
                return 0;
            }
            std::copy(list.begin(), list.end(), szTargets);
            return static_cast<DWORD>(list.size());
        };
        calls.define = [this](DWORD dwFlags, LPCWSTR szDevice, LPCWSTR) -> BOOL {
            EXPECT_EQ(static_cast<DWORD>(DDD_REMOVE_DEFINITION), dwFlags);
            // Recorded before the lookup, so attempts that fail are counted too.
            removals.push_back(szDevice);
            auto it = devices.find(szDevice);
            if (it == devices.end() || it->second.empty())
                return FALSE;
            // Takes off only the newest target, which brings the one below it back into force.
            it->second.erase(it->second.begin());
            return TRUE;
        };
        calls.impersonate = [this] {
            ++impersonations;
            return TRUE;
        };
        calls.revert = [this] { ++reverts; };
        return calls;
    }
};

TEST(RemoveXDrive, RemovesOnlyTheVirtualDiskLetterAndKeepsTheUsersSubst)
{
    DeviceTable table;
    table.devices[L"C:"] = {L"\\Device\\HarddiskVolume2"};
    // The user's own SUBST of a folder that happens to be called Velta.
    table.devices[L"S:"] = {L"\\??\\C:\\Users\\tessa\\Velta\\docs"};
    table.devices[L"V:"] = {L"\\Device\\Velta\\Disk0"};
    // Only V: points to the disk's device. The target of S: contains the same name, but as a
    // folder in a file path, so a plain search for the name would remove the user's letter.
    EXPECT_TRUE(RemoveVirtualDiskDrive(table.Calls()));
    EXPECT_EQ(std::vector<std::wstring>{L"V:"}, table.removals);
    EXPECT_TRUE(table.devices[L"V:"].empty());
    EXPECT_EQ(1u, table.devices[L"S:"].size());
    EXPECT_EQ(1, table.impersonations);
    EXPECT_EQ(1, table.reverts);
}

TEST(RemoveXDrive, StackedDefinitionAndLongTargetList)
{
    // The first query has to return 436 characters: 19 and 414 for the targets, a null after each,
    // and the closing null. Each removal uncovers the next target, hence X: twice in the removals.
    DeviceTable table;
    // A target list longer than MAX_PATH characters is read whole.
    table.devices[L"X:"] = {L"\\Device\\Velta\\Disk1", L"\\Device\\Velta\\" + std::wstring(400, L'd')};
    EXPECT_TRUE(RemoveVirtualDiskDrive(table.Calls()));
    EXPECT_EQ((std::vector<std::wstring>{L"X:", L"X:"}), table.removals);
}

TEST(RemoveXDrive, NothingToRemove)
{
    DeviceTable table;
    table.devices[L"S:"] = {L"\\??\\C:\\Velta\\"};
    table.devices[L"D:"] = {L"\\Device\\CdRom0"};
    EXPECT_FALSE(RemoveVirtualDiskDrive(table.Calls()));
    EXPECT_TRUE(table.removals.empty());
    // Only the balance is checked: it doesn't matter whether the call impersonates at all when it
    // finds nothing, as long as it reverts each time.
    EXPECT_EQ(table.impersonations, table.reverts);
}

TEST(RemoveXDrive, LetterThatStaysMappedIsAFailure)
{
    DeviceTable table;
    table.devices[L"V:"] = {L"\\Device\\Velta\\Disk0"};
    DosDeviceCalls calls = table.Calls();
    // Only the removal is replaced. The query still reads the table, where V: stays mapped.
    calls.define = [](DWORD, LPCWSTR, LPCWSTR) -> BOOL { return FALSE; };
    EXPECT_FALSE(RemoveVirtualDiskDrive(calls));
}

// ---- Elevated calls ----

TEST(ElevatedCall, AnyFunctionWithBoundedTexts)
{
    struct Case {
        // A raw pointer, so that a row can pass null. Two rows point into longestFunc and
        // tooLongFunc, which therefore have to outlive the table.
        const wchar_t* func;
        std::wstring params;
        HRESULT expected;
    };
    // Texts of exactly the permitted length must pass, and one character more must be refused, for
    // the function name and the parameters separately.
    const std::wstring longest(kMaxElevatedParamChars, L'a');
    const std::wstring longestFunc(kMaxElevatedFuncChars, L'F');
    const std::wstring tooLongFunc = longestFunc + L"F";
    const std::vector<Case> cases = {
        {L"MountVirtualDisk", L"V:|{6F1A}|D:\\images\\disk.vdi", S_OK},
        {L"ResizeVirtualDisk", L"a\r\nb\t", S_OK},
        {L"", L"", S_OK},
        {longestFunc.c_str(), longest, S_OK},
        {L"MountVirtualDisk", longest + L"a", E_INVALIDARG},
        {tooLongFunc.c_str(), L"", E_INVALIDARG},
        {nullptr, L"", E_INVALIDARG},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, CheckElevatedCall(c.func, c.params.c_str())) << (c.func ? c.func : L"(null)");
    // Null parameters are accepted, unlike a null function name. They are tested apart from the
    // table because its std::wstring field can't hold null.
    EXPECT_EQ(S_OK, CheckElevatedCall(L"MountVirtualDisk", nullptr));
}

}  // namespace
