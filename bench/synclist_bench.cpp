// The sync list's once-a-second work, each beside a baseline in the same run:
//   - finding the 20 records of a tick by path through the list's path map, beside the scan of
//     every row per record (IsSamePath), at 1,000 and 10,000 rows;
//   - one tick of 20 transfers (found by path, updated into the priority block) with one refresh
//     at the end of the batch, beside the same tick refreshing the list after every record; both
//     end with the list painted;
//   - the batched tick at 50 and at 5,000 rows (it should not grow with the rows).
#include "dlg/sync/synclistctrl.h"

#include "skingui/gdiplusstartup.h"

#include <benchmark/benchmark.h>

#include <cwchar>
#include <optional>

namespace {

constexpr int kTransfers = 20;

SyncItemInfo Row(int nIndex)
{
    SyncItemInfo info;
    std::swprintf(info.szName, kSyncItemTextLength, L"file%05d.txt", nIndex);
    std::swprintf(info.szPath, kSyncItemTextLength, L"C:\\Sync\\Folder\\file%05d.txt", nIndex);
    info.nState = kSyncItemWaitUpload;
    info.dSize = 1000.0 * nIndex;
    return info;
}

// A shown list of nRows rows over a shown parent, 475 x 300.
struct SyncListWindow {
    CGdiPlusStartup gdiplus;
    HWND hParent = ::CreateWindowExW(WS_EX_TOOLWINDOW, L"STATIC", L"", WS_POPUP, 0, 0, 500, 320, nullptr, nullptr,
                                     nullptr, nullptr);
    CSyncList list;

    explicit SyncListWindow(int nRows)
    {
        ::ShowWindow(hParent, SW_SHOWNOACTIVATE);
        list.Create(hParent, CRect(0, 0, 475, 300), nullptr, WS_CHILD | WS_VISIBLE);
        CSyncList::CBatch batch(list);
        for (int i = 0; i < nRows; ++i)
            list.InsertItem(-1, Row(i));
    }
    ~SyncListWindow()
    {
        if (list.IsWindow())
            list.DestroyWindow();
        ::DestroyWindow(hParent);
    }
    SyncListWindow(const SyncListWindow&) = delete;
    SyncListWindow& operator=(const SyncListWindow&) = delete;

    // The paths of the tick's transfers, spread over the rows.
    static SyncItemInfo Transfer(int t, int nRows) { return Row(t * nRows / kTransfers); }

    // One tick; with bBatch the list refreshes once at its end, else after every record.
    void Tick(int nRows, int nTick, bool bBatch)
    {
        std::optional<CSyncList::CBatch> batch;
        if (bBatch)
            batch.emplace(list);
        for (int t = 0; t < kTransfers; ++t) {
            const int nIndex = list.FindItem(Transfer(t, nRows).szPath);
            SyncItemInfo info;
            if (!list.GetItem(nIndex, info))
                continue;
            info.nSpeed = nTick % 500;
            info.nProgress = nTick % 100;
            info.nState = kSyncItemUpload;
            list.UpdateItem(nIndex, info, TRUE);
        }
        batch.reset();
        list.UpdateWindow();
    }
};

void BM_SyncListFindByMap(benchmark::State& state)
{
    const int nRows = static_cast<int>(state.range(0));
    SyncListWindow w(nRows);
    for (auto _ : state) {
        for (int t = 0; t < kTransfers; ++t)
            benchmark::DoNotOptimize(w.list.FindItem(SyncListWindow::Transfer(t, nRows).szPath));
    }
}
BENCHMARK(BM_SyncListFindByMap)->Arg(1000)->Arg(10000);

// Baseline: every row compared with each record.
void BM_SyncListFindByScan(benchmark::State& state)
{
    const int nRows = static_cast<int>(state.range(0));
    SyncListWindow w(nRows);
    for (auto _ : state) {
        for (int t = 0; t < kTransfers; ++t) {
            const SyncItemInfo wanted = SyncListWindow::Transfer(t, nRows);
            int nFound = -1;
            for (int i = 0; i < w.list.GetItemCount() && nFound == -1; ++i) {
                if (w.list.IsSamePath(i, wanted.szPath))
                    nFound = i;
            }
            benchmark::DoNotOptimize(nFound);
        }
    }
}
BENCHMARK(BM_SyncListFindByScan)->Arg(1000)->Arg(10000);

void BM_SyncListTick(benchmark::State& state)
{
    const int nRows = static_cast<int>(state.range(0));
    SyncListWindow w(nRows);
    int nTick = 0;
    for (auto _ : state)
        w.Tick(nRows, nTick++, true);
}
BENCHMARK(BM_SyncListTick)->Arg(50)->Arg(5000);

// Baseline: the same tick refreshing after every record.
void BM_SyncListTickPerRecordRefresh(benchmark::State& state)
{
    const int nRows = static_cast<int>(state.range(0));
    SyncListWindow w(nRows);
    int nTick = 0;
    for (auto _ : state)
        w.Tick(nRows, nTick++, false);
}
BENCHMARK(BM_SyncListTickPerRecordRefresh)->Arg(5000);

}  // namespace
