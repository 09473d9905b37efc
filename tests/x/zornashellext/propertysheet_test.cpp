// The space page through DllGetClassObject: which sheets get it, what it shows for the program's
// answers (in a real modeless property sheet under Xvfb), and closing a sheet while the query
// still waits for the program.
#include "shellexttest.h"

#include "zorna/zorna_hlp.h"

#include <commctrl.h>
#include <prsht.h>

#include <gmock/gmock.h>

namespace shellexttest {
namespace {

using ::testing::IsEmpty;

// These ids have to match the controls in the page's dialog, since the tests read the page only
// through them.
constexpr int kOwner = 222;
constexpr int kFigures = 223;
constexpr int kBar = 219;
constexpr UINT kQueryDone = WM_APP + 1;  // what the query worker posts to its page

// The extension calls this from AddPages, with the vector passed through lParam. TRUE accepts the
// page, so the fixture then has to hand it to a sheet or destroy it.
BOOL CALLBACK CollectPage(HPROPSHEETPAGE hPage, LPARAM lParam)
{
    reinterpret_cast<std::vector<HPROPSHEETPAGE>*>(lParam)->push_back(hPage);
    return TRUE;
}

// Counts the query results that reach a page, before the page handles them.
LONG g_nResults = 0;
// One slot serves several pages because they share the same original window procedure; subclassing
// changes only the single window, so a later page still reports the original.
WNDPROC g_pfnPageProc = nullptr;
LRESULT CALLBACK CountingPageProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    if (uMsg == kQueryDone)
        InterlockedIncrement(&g_nResults);
    return CallWindowProcW(g_pfnPageProc, hWnd, uMsg, wParam, lParam);
}

// A page handle sits in m_pages until OpenSheet passes it to a sheet, whose window then goes into
// m_sheets. Each list is freed separately, so a handle left in the wrong one would be freed twice
// or leaked.
class PropertyPageTest : public ShellExtTest {
protected:
    // This body runs before the members are destroyed, so the scripted engine still exists while
    // the sheets close.
    ~PropertyPageTest() override
    {
        for (HWND hSheet : m_sheets)
            DestroyWindow(hSheet);
        for (HPROPSHEETPAGE hPage : m_pages)
            DestroyPropertySheetPage(hPage);
    }

    // The pages the extension adds to the sheet of this data object.
    size_t AddPages(CComPtr<IDataObject> spData)
    {
        // Pages from earlier calls may still be in the vector, so the result is the growth, not
        // the size.
        const size_t nBefore = m_pages.size();
        CComPtr<IShellPropSheetExt> spExt = m_dll.Create<IShellPropSheetExt>(kClsidPropertySheet);
        CComQIPtr<IShellExtInit> spInit(spExt);
        EXPECT_TRUE(spInit);
        if (!spInit)
            return 0;
        EXPECT_EQ(S_OK, spInit->Initialize(nullptr, spData, nullptr));
        const HRESULT hr = spExt->AddPages(CollectPage, reinterpret_cast<LPARAM>(&m_pages));
        // The shell lets AddPages return the one-based index of the page to show first, so 1 is
        // also a success.
        EXPECT_TRUE(hr == S_OK || hr == 1);
        return m_pages.size() - nBefore;
    }

    // A modeless sheet with the last page added; the page's window.
    HWND OpenSheet()
    {
        HPROPSHEETPAGE hPage = m_pages.back();
        m_pages.pop_back();  // the sheet owns it now
        PROPSHEETHEADERW psh = {};
        psh.dwSize = sizeof(psh);
        // PSH_MODELESS makes PropertySheetW return the sheet's window at once instead of running
        // its own message loop until the sheet closes.
        psh.dwFlags = PSH_MODELESS | PSH_NOAPPLYNOW;
        psh.pszCaption = L"Tessaly";
        psh.nPages = 1;
        psh.phpage = &hPage;
        HWND hSheet = reinterpret_cast<HWND>(PropertySheetW(&psh));
        EXPECT_TRUE(hSheet);
        m_sheets.push_back(hSheet);
        HWND hPageWnd = PropSheet_GetCurrentPageHwnd(hSheet);
        // The hook goes in before the test pumps messages, so a result the worker has already
        // posted is still queued and gets counted.
        g_pfnPageProc = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrW(hPageWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(CountingPageProc)));
        return hPageWnd;
    }

    static std::string Text(HWND hPage, int nId)
    {
        wchar_t szText[256] = {};
        GetDlgItemTextW(hPage, nId, szText, 256);
        return Utf8(szText);
    }

    // Pumps messages until n query results have reached the pages.
    static bool WaitForResults(LONG n)
    {
        const DWORD dwStart = GetTickCount();
        MSG msg;
        // Exchanging 0 for 0 changes nothing and serves as an atomic read.
        while (InterlockedCompareExchange(&g_nResults, 0, 0) < n) {
            // Unsigned subtraction gives the right elapsed time even when the tick count wraps to
            // zero.
            if (GetTickCount() - dwStart > 20000)
                return false;
            while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
                TranslateMessage(&msg);
                DispatchMessageW(&msg);
            }
            // Sleeps until a message arrives, but at most 10 ms, so the time limit above is still
            // checked when none comes.
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
        }
        return true;
    }

    // Sizes travel as decimal byte strings, total first. The lambda keeps only the pointers, so
    // the texts must outlive the engine's use of them, as literals do.
    void AnswerSpace(HRESULT hr, const wchar_t* szTotal, const wchar_t* szUsed)
    {
        m_engine.Answer(L"getuserspaceinfo", hr, [szTotal, szUsed](CParamStream& s) {
            s.PushString(szTotal).PushString(szUsed);
        });
    }

    CScriptedEngine m_engine{m_pipe};
    std::vector<HPROPSHEETPAGE> m_pages;
    std::vector<HWND> m_sheets;
};

TEST_F(PropertyPageTest, OnlyTheSyncFolderAndTheEntryGetThePage)
{
    EXPECT_EQ(1u, AddPages(MakeDropData({SyncPath()})));
    EXPECT_EQ(1u, AddPages(MakeDropData({SyncPath() + L"\\"})));
    EXPECT_EQ(1u, AddPages(MakeDropData({}, false)));  // no file list: the sync-folder entry
    EXPECT_EQ(0u, AddPages(MakeDropData({m_temp.Path()})));
    EXPECT_EQ(0u, AddPages(MakeDropData({SyncPath(), SyncPath(L"dir")})));

    // Each page holds the module until the page record is gone.
    EXPECT_EQ(S_FALSE, m_dll.CanUnloadNow());
    for (HPROPSHEETPAGE hPage : m_pages)
        DestroyPropertySheetPage(hPage);
    // The handles are already destroyed; leaving them here would make the destructor destroy them
    // again.
    m_pages.clear();
    EXPECT_EQ(S_OK, m_dll.CanUnloadNow());
}

TEST_F(PropertyPageTest, ThePageShowsWhoseSpaceAndHowMuchIsUsed)
{
    AnswerSpace(S_OK, L"5368709120", L"1073741824");  // 1 GiB of 5 GiB
    ASSERT_EQ(1u, AddPages(MakeDropData({SyncPath()})));
    HWND hPage = OpenSheet();
    ASSERT_TRUE(WaitForResults(1));

    EXPECT_EQ("tessa のTessaly", Text(hPage, kOwner));
    EXPECT_EQ("1.00GB / 5.00 GB 使用領域 20.0%", Text(hPage, kFigures));
    HWND hBar = GetDlgItem(hPage, kBar);
    EXPECT_EQ(300, SendMessageW(hBar, PBM_GETRANGE, FALSE, 0));
    // 1 GiB of 5 GiB is 20%, and 20% of the 300 steps is 60.
    EXPECT_EQ(60, SendMessageW(hBar, PBM_GETPOS, 0, 0));
    EXPECT_TRUE(m_engine.Requests(L"getuserspaceinfo")[0].params.empty());
}

TEST_F(PropertyPageTest, FiguresOfEveryShape)
{
    // The cases cover a zero total, which must not be divided by; use above the total, where the
    // text says 200% but the bar stops at 300; empty strings, which count as zero; and a total
    // beyond 64 bits, also shown as zero. In the last, a third of 300 would be 100, but 33 whole
    // percent times 3 gives 99.
    const struct {
        const wchar_t* total;
        const wchar_t* used;
        const char* text;
        int bar;
    } cases[] = {
        {L"0", L"5", "0.00KB / 0.00 GB 使用領域 0.0%", 0},
        {L"1073741824", L"2147483648", "2.00GB / 1.00 GB 使用領域 200.0%", 300},
        {L"", L"", "0.00KB / 0.00 GB 使用領域 0.0%", 0},
        {L"99999999999999999999", L"1024", "1.00KB / 0.00 GB 使用領域 0.0%", 0},
        {L"3221225472", L"1073741824", "1.00GB / 3.00 GB 使用領域 33.3%", 99},
    };
    LONG nResults = 0;
    for (const auto& c : cases) {
        AnswerSpace(S_OK, c.total, c.used);
        ASSERT_EQ(1u, AddPages(MakeDropData({SyncPath()})));
        HWND hPage = OpenSheet();
        ASSERT_TRUE(WaitForResults(++nResults));
        EXPECT_EQ(c.text, Text(hPage, kFigures)) << Utf8(c.total) << " " << Utf8(c.used);
        EXPECT_EQ(c.bar, SendMessageW(GetDlgItem(hPage, kBar), PBM_GETPOS, 0, 0)) << Utf8(c.total);
    }
}

TEST_F(PropertyPageTest, TheProgramsFailuresShowAsTheyShould)
{
    // Only the first code has a text of its own; the others leave the "querying" text standing.
    // WaitForResults has already seen the result arrive, so that text is not just the state before
    // the answer.
    const struct {
        HRESULT hr;
        const char* figures;
    } cases[] = {
        {static_cast<HRESULT>(0x80044007), "タイムアウトエラー"},
        {static_cast<HRESULT>(0x80041011), "問い合わせ中..."},
        {static_cast<HRESULT>(0x80041019), "問い合わせ中..."},
        {E_FAIL, "問い合わせ中..."},
    };
    LONG nResults = 0;
    for (const auto& c : cases) {
        AnswerSpace(c.hr, L"", L"");
        ASSERT_EQ(1u, AddPages(MakeDropData({SyncPath()})));
        HWND hPage = OpenSheet();
        ASSERT_TRUE(WaitForResults(++nResults));
        EXPECT_EQ(c.figures, Text(hPage, kFigures)) << std::hex << c.hr;
    }

    // Nobody serves a fresh pipe name, so this query fails to connect rather than getting an error
    // reply.
    m_dll.SetPipeName(rpctest::UniquePipeName().c_str());  // no program
    ASSERT_EQ(1u, AddPages(MakeDropData({SyncPath()})));
    HWND hPage = OpenSheet();
    ASSERT_TRUE(WaitForResults(++nResults));
    EXPECT_EQ("Tessalyを起動できません", Text(hPage, kFigures));
}

TEST_F(PropertyPageTest, WithoutALoginNothingIsAsked)
{
    // An empty UserId means no login. No result will come, so the test reads the texts right after
    // opening instead of waiting.
    SetRegString(L"UserId", L"");
    ASSERT_EQ(1u, AddPages(MakeDropData({SyncPath()})));
    HWND hPage = OpenSheet();
    EXPECT_EQ("<ログインなし>", Text(hPage, kOwner));
    EXPECT_EQ("0.00 / 0.00GB  使用比率 0.0%", Text(hPage, kFigures));
    EXPECT_THAT(m_engine.Methods(), IsEmpty());
}

TEST_F(PropertyPageTest, TwoSheetsEachGetTheirOwnResult)
{
    AnswerSpace(S_OK, L"1073741824", L"536870912");
    ASSERT_EQ(2u, AddPages(MakeDropData({SyncPath()})) + AddPages(MakeDropData({}, false)));
    // OpenSheet takes the last page, so the sheets open in reverse order of adding.
    HWND hSecond = OpenSheet();
    HWND hFirst = OpenSheet();
    // The counter does not tell the pages apart, so the two text checks below show that each got
    // its own result.
    ASSERT_TRUE(WaitForResults(2));
    EXPECT_EQ("512.00MB / 1.00 GB 使用領域 50.0%", Text(hFirst, kFigures));
    EXPECT_EQ("512.00MB / 1.00 GB 使用領域 50.0%", Text(hSecond, kFigures));
}

TEST_F(PropertyPageTest, ClosingTheSheetDuringASlowQueryDoesNotWaitForIt)
{
    AnswerSpace(S_OK, L"100", L"50");
    m_engine.Hold(L"getuserspaceinfo");
    ASSERT_EQ(1u, AddPages(MakeDropData({SyncPath()})));
    OpenSheet();
    // Closing before the request has arrived would not test a query in progress.
    ASSERT_TRUE(m_engine.WaitForRequests(L"getuserspaceinfo", 1));

    // The query is still out: the sheet goes at once, the worker keeps the module loaded.
    DestroyWindow(m_sheets.back());
    // Keeps the destructor from destroying the same window again.
    m_sheets.pop_back();
    EXPECT_EQ(S_FALSE, m_dll.CanUnloadNow());

    // The late answer finds no page and is dropped.
    m_engine.Release();
    EXPECT_TRUE(m_dll.WaitUntilUnloadable());
    // A count of zero shows that the late answer was never delivered to the page's window.
    EXPECT_EQ(0, InterlockedCompareExchange(&g_nResults, 0, 0));
}

}  // namespace
}  // namespace shellexttest
