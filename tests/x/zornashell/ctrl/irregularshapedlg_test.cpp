// The desktop tip: placement rules as a table, and the whole dialog against a fake desktop list
// view in a helper process (another process's memory is read as Explorer's would be), driven by
// clicks posted from a timer inside the dialog's modal loop.
#include "ctrl/irregularshapedlg.h"

#include "logtestsupport.h"
#include "skingui/gdiplusstartup.h"
#include "support/testsupport.h"
#include "support/uitest.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// The tests cover the placement arithmetic on fixed rectangles, the search for an item in another
// process's list view, and the modal tip as a whole. FakeDesktop starts the helper process, waits
// for its event and reads the item bounds it wrote, from which ChooseBubblePlacement gives the
// expected position. RunTip publishes its TipRun in g_pRun and starts a timer; DriveTip, called
// from the dialog's modal loop, records the window and posts the click that ends it. The process
// id and g_pRun are static, so only one desktop and one run can be in use at a time.
CGdiPlusStartup g_gdiplus;

TEST(BubblePlacement, ChoosesTheSideWithRoom)
{
    // The expected points are offsets from the icon: variant 0 is (right - 40, top - 70), 1 is
    // (right - 30, bottom - 20), 2 is (left - 133, top - 70) and 3 is (left - 143, bottom - 20).
    // The tip is 183 wide, so variant 0 ends at right - 40 + 183 = right + 143, the sum in the
    // rows' comments.
    struct Row {
        RECT rcIcon;
        int nVariant;
        POINT pt;
    } rows[] = {
        {{100, 71, 140, 110}, 0, {100, 1}},      // room above and right
        {{100, 70, 140, 110}, 1, {110, 90}},     // top 70: below
        {{800, 200, 880, 240}, 0, {840, 130}},   // 880 + 143 = 1023: still right
        {{800, 200, 881, 240}, 2, {667, 130}},   // 881 + 143 = 1024: left
        {{800, 20, 881, 60}, 3, {657, 40}},
    };
    for (const Row& row : rows) {
        const BubblePlacement placement = ChooseBubblePlacement(row.rcIcon, 1024);
        EXPECT_EQ(placement.nVariant, row.nVariant) << row.rcIcon.left << "," << row.rcIcon.top;
        EXPECT_EQ(placement.ptTopLeft.x, row.pt.x) << row.rcIcon.left << "," << row.rcIcon.top;
        EXPECT_EQ(placement.ptTopLeft.y, row.pt.y) << row.rcIcon.left << "," << row.rcIcon.top;
    }
}

TEST(BubblePlacement, VariantSetsItsCloseRectangle)
{
    // No window is created; SetVariant must set m_rcClose on the bare object.
    CIrregularShapeDlg dlg;
    const RECT right = {111, 29, 125, 43};
    const RECT left = {45, 37, 59, 51};
    for (int v = 0; v < 4; ++v) {
        dlg.SetVariant(v);
        EXPECT_TRUE(::EqualRect(&dlg.m_rcClose, v < 2 ? &right : &left)) << v;
    }
}

// ---- Against a fake desktop in another process ----

struct Item {
    std::wstring name;
    // The position handed to the list view. The item's bounds differ from it, which is why the
    // helper reports them.
    int x, y;
};

// Owns the helper process for its own lifetime and keeps the bounds the helper reported.
// FindListView has to fit the dialog's plain function pointer, so the process id it looks for is
// static: the latest desktop constructed sets it, and destroying a desktop clears it.
class FakeDesktop {
public:
    explicit FakeDesktop(const std::vector<Item>& items)
    {
        const std::wstring strEvent = testsupport::UniqueName(L"fakedesktop");
        // Must exist before the process starts, since the helper only opens the event by name and
        // does not create it.
        const HANDLE hReady = ::CreateEventW(nullptr, TRUE, FALSE, strEvent.c_str());
        const std::wstring strRects = m_temp / L"rects.txt";
        std::wstring strCommand = L"\"" + testsupport::BinDir() + L"fakedesktop.exe\" " + strEvent + L" \"" + strRects + L"\"";
        for (const Item& item : items)
            strCommand += L" \"" + item.name + L"\" " + std::to_wstring(item.x) + L" " + std::to_wstring(item.y);
        STARTUPINFOW si = {};
        si.cb = sizeof(si);
        // CreateProcessW may write to the command line, so it gets the string's own buffer, not a
        // constant.
        if (::CreateProcessW(nullptr, &strCommand[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &m_pi)) {
            // Waiting on the process as well ends the wait at once when the helper exits early,
            // for example with code 4 when the rects file cannot be opened; m_bReady then stays
            // false.
            const HANDLE handles[] = {hReady, m_pi.hProcess};
            m_bReady = ::WaitForMultipleObjects(2, handles, FALSE, 20000) == WAIT_OBJECT_0;
        }
        ::CloseHandle(hReady);
        // The helper closes this file before it signals, so after a successful wait it is
        // complete.
        FILE* pFile = _wfopen(strRects.c_str(), L"r");
        RECT rc = {};
        while (pFile != nullptr && fwscanf(pFile, L"%ld %ld %ld %ld", &rc.left, &rc.top, &rc.right, &rc.bottom) == 4)
            m_vecRects.push_back(rc);
        if (pFile != nullptr)
            fclose(pFile);
        s_dwProcessId = m_pi.dwProcessId;
    }
    ~FakeDesktop()
    {
        s_dwProcessId = 0;
        if (m_pi.hProcess != nullptr) {
            ::TerminateProcess(m_pi.hProcess, 0);
            ::WaitForSingleObject(m_pi.hProcess, 10000);
            ::CloseHandle(m_pi.hProcess);
            ::CloseHandle(m_pi.hThread);
        }
    }
    bool Ready() const { return m_bReady && !m_vecRects.empty(); }
    const RECT& Rect(size_t i) const { return m_vecRects[i]; }

    // The helper's list view (a window finder of the dialog).
    static HWND FindListView()
    {
        struct Search {
            DWORD dwProcessId;
            HWND hList;
        } search = {s_dwProcessId, nullptr};
        ::EnumWindows(
            [](HWND hWnd, LPARAM lParam) -> BOOL {
                auto* p = reinterpret_cast<Search*>(lParam);
                DWORD dwPid = 0;
                ::GetWindowThreadProcessId(hWnd, &dwPid);
                wchar_t szClass[32] = {};
                ::GetClassNameW(hWnd, szClass, 32);
                // A running Explorer has a Progman window too, so the class alone is not enough;
                // the process id picks out the helper's.
                if (dwPid != p->dwProcessId || wcscmp(szClass, L"Progman") != 0)
                    return TRUE;
                const HWND hView = ::FindWindowExW(hWnd, nullptr, L"SHELLDLL_DefView", L"");
                p->hList = ::FindWindowExW(hView, nullptr, L"SysListView32", L"FolderView");
                return FALSE;
            },
            reinterpret_cast<LPARAM>(&search));
        return search.hList;
    }

private:
    static inline DWORD s_dwProcessId = 0;
    testsupport::TempFolder m_temp;
    PROCESS_INFORMATION m_pi = {};
    bool m_bReady = false;
    std::vector<RECT> m_vecRects;
};

HWND NoListView() { return nullptr; }

// What the running tip looked like, and the click that ends it, from a timer in its modal loop.
struct TipRun {
    CIrregularShapeDlg* pDlg = nullptr;
    // Client coordinates of the tip, set by the test before RunTip.
    POINT ptClick = {};
    // Set only once DriveTip has found a window, so false after a run means the timer never saw
    // one.
    bool bSeen = false;
    RECT rcWindow = {};
    // Not one of the variants 0 to 3, so a tip that was never seen cannot match an expected one.
    int nVariant = -1;
    bool bLayered = false;
};
// A timer procedure gets no user pointer, so the current run is passed here; it is null outside
// RunTip.
TipRun* g_pRun = nullptr;

// Returns and waits for the next tick until the dialog has its window, then stops the timer so
// that it acts once. The state is read before the click, which closes the tip, and the messages
// are posted so that the modal loop handles them after this callback returns.
void CALLBACK DriveTip(HWND, UINT, UINT_PTR idTimer, DWORD)
{
    CIrregularShapeDlg* pDlg = g_pRun->pDlg;
    if (!::IsWindow(pDlg->m_hWnd))
        return;
    ::KillTimer(nullptr, idTimer);
    g_pRun->bSeen = true;
    ::GetWindowRect(pDlg->m_hWnd, &g_pRun->rcWindow);
    g_pRun->nVariant = pDlg->GetVariant();
    g_pRun->bLayered = (::GetWindowLongW(pDlg->m_hWnd, GWL_EXSTYLE) & WS_EX_LAYERED) != 0;
    ::PostMessageW(pDlg->m_hWnd, WM_MOUSEMOVE, 0, uitest::PointParam(g_pRun->ptClick.x, g_pRun->ptClick.y));
    ::PostMessageW(pDlg->m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, uitest::PointParam(g_pRun->ptClick.x, g_pRun->ptClick.y));
}

INT_PTR RunTip(CIrregularShapeDlg& dlg, TipRun& run)
{
    run.pDlg = &dlg;
    g_pRun = &run;
    // A timer without a window posts to the thread's queue, so the dialog's own loop dispatches
    // it. If no tip appears, DriveTip never stops it, hence the KillTimer after DoModal.
    const UINT_PTR idTimer = ::SetTimer(nullptr, 0, 50, DriveTip);
    const INT_PTR nResult = dlg.DoModal(nullptr);
    ::KillTimer(nullptr, idTimer);
    g_pRun = nullptr;
    return nResult;
}

TEST(IrregularShapeDlg, PointsAtTheShortcutFoundInAnotherProcess)
{
    const int nScreen = ::GetSystemMetrics(SM_CXSCREEN);
    struct Row {
        const wchar_t* name;
        int x, y;
    } rows[] = {
        {L"Tessaly", 300, 300},
        {L"tessaly", 300, 10},                         // case ignored; near the top: below
        {L"Tessaly ＆ BRENMOOR Office", nScreen - 70, 300},  // near the right edge: left
        {L"TESSALY", nScreen - 70, 5},
    };
    for (const Row& row : rows) {
        // Another item first, so the search walks past it.
        FakeDesktop desktop({{L"ごみ箱", 20, 20}, {row.name, row.x, row.y}});
        ASSERT_TRUE(desktop.Ready());

        RECT rcFound = {};
        // Only "Tessaly" is searched for here, so the longer name in the third row gives S_FALSE;
        // the dialog below searches with names of its own and must find that item too.
        ASSERT_EQ(FindListViewItemRect(FakeDesktop::FindListView(), {L"Tessaly"}, &rcFound),
                  wcscmp(row.name, L"Tessaly ＆ BRENMOOR Office") == 0 ? S_FALSE : S_OK);
        // Index 1 is the row's item, because the other one was inserted first.
        const BubblePlacement expected = ChooseBubblePlacement(desktop.Rect(1), nScreen);

        CIrregularShapeDlg dlg;
        dlg.m_pfnFindListView = FakeDesktop::FindListView;
        TipRun run;
        run.ptClick = {20, 60};  // on the bubble, away from either cross
        EXPECT_EQ(RunTip(dlg, run), IDOK);
        ASSERT_TRUE(run.bSeen);
        EXPECT_TRUE(run.bLayered);
        EXPECT_EQ(run.nVariant, expected.nVariant) << row.x << "," << row.y;
        EXPECT_EQ(run.rcWindow.left, expected.ptTopLeft.x);
        EXPECT_EQ(run.rcWindow.top, expected.ptTopLeft.y);
        EXPECT_EQ(run.rcWindow.right - run.rcWindow.left, 183);
        EXPECT_EQ(run.rcWindow.bottom - run.rcWindow.top, 115);
    }
}

TEST(IrregularShapeDlg, CloseCrossCancelsAndHoversTheCross)
{
    FakeDesktop desktop({{L"Tessaly", 300, 300}});
    ASSERT_TRUE(desktop.Ready());
    CIrregularShapeDlg dlg;
    dlg.m_pfnFindListView = FakeDesktop::FindListView;
    TipRun run;
    // The middle of the rectangle (111, 29, 125, 43) that variants 0 and 1 use.
    run.ptClick = {118, 36};  // variant 0's cross
    EXPECT_EQ(RunTip(dlg, run), IDCANCEL);
    EXPECT_EQ(run.nVariant, 0);
    // Set by the mouse move that DriveTip posts ahead of the click.
    EXPECT_TRUE(dlg.m_bHover);
}

TEST(IrregularShapeDlg, NoShortcutOrNoDesktopShowsNothingAndLogs)
{
    logtest::CapturedLog log;
    {
        CIrregularShapeDlg dlg;
        dlg.m_pfnFindListView = NoListView;
        TipRun run;
        EXPECT_EQ(RunTip(dlg, run), IDCANCEL);
        EXPECT_FALSE(run.bSeen);
    }
    EXPECT_TRUE(log.Contains("ERROR_CHECK_BOOL:hListView != nullptr"));

    // Now the list view exists, but it holds no item the dialog looks for.
    FakeDesktop desktop({{L"ごみ箱", 20, 20}});
    ASSERT_TRUE(desktop.Ready());
    CIrregularShapeDlg dlg;
    dlg.m_pfnFindListView = FakeDesktop::FindListView;
    TipRun run;
    EXPECT_EQ(RunTip(dlg, run), IDCANCEL);
    EXPECT_FALSE(run.bSeen);
    EXPECT_TRUE(log.Contains("ERROR_CHECK_BOOLEX:hr == S_OK"));
}

TEST(IrregularShapeDlg, ListViewOfAGoneProcessIsAFailure)
{
    HWND hList = nullptr;
    {
        FakeDesktop desktop({{L"Tessaly", 300, 300}});
        ASSERT_TRUE(desktop.Ready());
        // Kept past the inner block, whose end terminates the helper and waits for it, so the
        // handle is stale when it is used below.
        hList = FakeDesktop::FindListView();
    }
    RECT rc = {};
    EXPECT_TRUE(FAILED(FindListViewItemRect(hList, {L"Tessaly"}, &rc)));
}

}  // namespace
