// The selective-sync dialog opened on an account of N top-level folders, each with one folder
// inside and a file of its own (the engine stand-in's scenario, made here): the time from the
// dialog's creation to its tree painted with every folder's file count and size, and the longest
// time the dialog's thread left a message unanswered meanwhile (stall_ms; the closing is not
// measured). Beside it the system's
// tree view receives the same rows (names and size columns) with its redraw off and paints once.
// Manual time: one opening per iteration.
#include "dlg/optiondlg/selectivedlg.h"

#include "../tests/x/zornashell/dlg/optiondlg/modalrun.h"
#include "enginesession.h"
#include "skingui/gdiplusstartup.h"
#include "support/largeaccount.h"
#include "threadmanage/threadmanage.h"
#include "uistall.h"

#include <benchmark/benchmark.h>

#include <commctrl.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>

namespace {

using largeaccount::FolderName;

std::string Scenario(int nFolders)
{
    return R"({"account": {"userName": "demo@example.com", "userId": "10001", "loggedIn": true}, "filters": [],
               "replies": {)" +
           largeaccount::FolderReplies(nFolders) + "}}";
}

void BM_SelectiveDialogOpen(benchmark::State& state)
{
    const int nFolders = static_cast<int>(state.range(0));
    CGdiPlusStartup gdiplus;
    EngineSession session(Scenario(nFolders));
    if (FAILED(session.Bind())) {
        state.SkipWithError("engine stand-in not bound");
        return;
    }
    CThreadManage pool;
    pool.Init(3);
    const HWND hProbe = ::CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    double dStall = 0;
    for (auto _ : state) {
        CSelectiveDlg dlg(session.Gateway(), pool);
        dlg.SetMessageSink([](LPCWSTR) {});
        CStallMeter stall(hProbe);
        LARGE_INTEGER start;
        ::QueryPerformanceCounter(&start);
        double dMs = 0;
        bool bLoaded = false;
        modalrun::Run(dlg, [&] {
            bLoaded = PumpUntil([&] { return dlg.IsIdle(); });
            uitest::PumpMessages();
            dlg.Tree().GetTreeCtrl().UpdateWindow();
            dMs = MillisecondsSince(start);
            dStall = std::max(dStall, stall.Stop());
            ::PostMessageW(dlg, WM_COMMAND, IDCANCEL, 0);
        });
        if (!bLoaded) {
            state.SkipWithError("the dialog did not load within its time");
            break;
        }
        state.SetIterationTime(dMs / 1000.0);
    }
    ::DestroyWindow(hProbe);
    pool.TerminateAll();
    state.counters["stall_ms"] = dStall;
    state.counters["rows"] = 2 * nFolders + 1;
}
BENCHMARK(BM_SelectiveDialogOpen)->Arg(100)->Arg(1000)->Arg(10000)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// The engine's folder map as the gateway reads it, at 1,000 and at 10,000 top-level folders (each
// with one folder inside): ten times the folders must cost about ten times the time. Each size is
// read three times and the quickest kept, so that a busy machine's pauses do not count; the check
// is loose (kMostRatio): a reading whose cost per folder grows with their number (one pass over a
// parent's children per child) gave a ratio of 40 to 80.
void BM_FolderMapRead(benchmark::State& state)
{
    constexpr double kMostRatio = 30;
    constexpr int kReadings = 3;
    const int counts[2] = {1000, 10000};
    double dMs[2] = {};
    for (auto _ : state) {
        for (int i = 0; i < 2; ++i) {
            EngineSession session(Scenario(counts[i]));
            if (FAILED(session.Bind())) {
                state.SkipWithError("engine stand-in not bound");
                return;
            }
            for (int nReading = 0; nReading < kReadings; ++nReading) {
                FolderIdMap mapFolders;
                LARGE_INTEGER start;
                ::QueryPerformanceCounter(&start);
                const HRESULT hr = session.Gateway().GetFolderIdMap(mapFolders);
                const double dReading = MillisecondsSince(start);
                if (FAILED(hr) || mapFolders.size() != 2u * counts[i]) {
                    state.SkipWithError("the folder map was not read whole");
                    return;
                }
                dMs[i] = nReading == 0 ? dReading : std::min(dMs[i], dReading);
            }
        }
        state.SetIterationTime(dMs[1] / 1000.0);
    }
    const double dRatio = dMs[1] / std::max(dMs[0], 0.001);
    state.counters["ms_at_1000"] = dMs[0];
    state.counters["ratio_10000_to_1000"] = dRatio;
    if (dRatio > kMostRatio) {
        static std::string s_strError;
        s_strError = "the cost per folder grows with the number of folders: " + std::to_string(dMs[0]) + " ms at 1,000, " +
                     std::to_string(dMs[1]) + " ms at 10,000";
        state.SkipWithError(s_strError.c_str());
    }
}
BENCHMARK(BM_FolderMapRead)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// Baseline: the system's tree view with the same rows and texts, filled with its redraw off.
void BM_StockTreeFill(benchmark::State& state)
{
    const int nFolders = static_cast<int>(state.range(0));
    INITCOMMONCONTROLSEX icc = {sizeof(icc), ICC_TREEVIEW_CLASSES};
    ::InitCommonControlsEx(&icc);
    const HWND hParent = ::CreateWindowExW(WS_EX_TOOLWINDOW, L"STATIC", L"", WS_POPUP | WS_VISIBLE, 0, 0, 520, 400,
                                           nullptr, nullptr, nullptr, nullptr);
    for (auto _ : state) {
        LARGE_INTEGER start;
        ::QueryPerformanceCounter(&start);
        const HWND hTree = ::CreateWindowExW(0, WC_TREEVIEWW, L"", WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_HASLINES |
                                                 TVS_LINESATROOT | TVS_CHECKBOXES, 0, 0, 500, 334, hParent, nullptr,
                                             nullptr, nullptr);
        ::SendMessageW(hTree, WM_SETREDRAW, FALSE, 0);
        auto insert = [hTree](HTREEITEM hParentItem, const std::wstring& strText) {
            TVINSERTSTRUCTW tvis = {};
            tvis.hParent = hParentItem;
            tvis.hInsertAfter = TVI_LAST;
            tvis.item.mask = TVIF_TEXT | TVIF_STATE;
            tvis.item.pszText = const_cast<LPWSTR>(strText.c_str());
            tvis.item.state = INDEXTOSTATEIMAGEMASK(2);
            tvis.item.stateMask = TVIS_STATEIMAGEMASK;
            return reinterpret_cast<HTREEITEM>(::SendMessageW(hTree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&tvis)));
        };
        for (int i = 0; i < nFolders; ++i) {
            const std::string name = FolderName(i);
            HTREEITEM hItem = insert(TVI_ROOT, std::wstring(name.begin(), name.end()) + L"\t2\t2.00MB\t");
            insert(hItem, L"Sub\t1\t1.00MB\t");
        }
        insert(TVI_ROOT, L"共有されたファイル\t0\t0.00MB\t");
        ::SendMessageW(hTree, WM_SETREDRAW, TRUE, 0);
        ::UpdateWindow(hTree);
        state.SetIterationTime(MillisecondsSince(start) / 1000.0);
        ::DestroyWindow(hTree);
    }
    ::DestroyWindow(hParent);
    state.counters["rows"] = 2 * nFolders + 1;
}
BENCHMARK(BM_StockTreeFill)->Arg(100)->Arg(1000)->Arg(10000)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
