// The first fill of the windows that list the engine's data, at 100, 1,000 and 10,000 items, each
// beside the system's list view holding the same rows (filled the ordinary way: the count set
// first, rows inserted with redraw off, one repaint), in the same run:
//   - the sync activity window's completed tab: the window open on that tab, its first refresh
//     (the engine's recent records reloaded, off the window's thread, and taken into the list) and
//     the list painted; beside it the longest time the window's thread did not answer (stall_ms);
//   - the previous versions of one file: the dialog opened on the engine stand-in, its loader's
//     answer taken into the list, the list painted.
// The cost per item should stay flat: the figure at 10,000 about ten times the one at 1,000, as the
// list view's own is (a fill that moves every row per insert grows a hundredfold instead).
#include "dlg/historyversdlg.h"
#include "dlg/sync/synclistdlg.h"

#include "enginesession.h"
#include "skingui/gdiplusstartup.h"
#include "threadmanage/threadmanage.h"
#include "uistall.h"

#include <benchmark/benchmark.h>

#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// ---- The system's list view beside ----

// A shown report list view of the columns, filled with nRows rows of the texts, then painted.
void FillStockListView(int nRows, const std::vector<int>& widths, CString (*text)(int nRow, int nColumn))
{
    const HWND hParent = ::CreateWindowExW(WS_EX_TOOLWINDOW, L"STATIC", L"", WS_POPUP, 0, 0, 520, 360, nullptr, nullptr,
                                           nullptr, nullptr);
    ::ShowWindow(hParent, SW_SHOWNOACTIVATE);
    const HWND hList = ::CreateWindowExW(0, WC_LISTVIEWW, L"", WS_CHILD | WS_VISIBLE | LVS_REPORT, 0, 0, 500, 340,
                                         hParent, nullptr, nullptr, nullptr);
    for (size_t i = 0; i < widths.size(); ++i) {
        LVCOLUMNW column = {};
        column.mask = LVCF_TEXT | LVCF_WIDTH;
        column.cx = widths[i];
        column.pszText = const_cast<LPWSTR>(L"列");
        ::SendMessageW(hList, LVM_INSERTCOLUMNW, i, reinterpret_cast<LPARAM>(&column));
    }
    ::SendMessageW(hList, WM_SETREDRAW, FALSE, 0);
    ::SendMessageW(hList, LVM_SETITEMCOUNT, nRows, 0);
    for (int nRow = 0; nRow < nRows; ++nRow) {
        for (int nColumn = 0; nColumn < static_cast<int>(widths.size()); ++nColumn) {
            const CString strText = text(nRow, nColumn);
            LVITEMW item = {};
            item.mask = LVIF_TEXT;
            item.iItem = nRow;
            item.iSubItem = nColumn;
            item.pszText = const_cast<LPWSTR>(strText.GetString());
            ::SendMessageW(hList, nColumn == 0 ? LVM_INSERTITEMW : LVM_SETITEMTEXTW, nRow, reinterpret_cast<LPARAM>(&item));
        }
    }
    ::SendMessageW(hList, WM_SETREDRAW, TRUE, 0);
    ::InvalidateRect(hList, nullptr, TRUE);
    ::UpdateWindow(hList);
    benchmark::DoNotOptimize(::SendMessageW(hList, LVM_GETITEMCOUNT, 0, 0));
    ::DestroyWindow(hParent);
}

// ---- The sync activity window's completed tab ----

CString RecordName(int nRow)
{
    CString str;
    str.Format(L"file%05d.txt", nRow);
    return str;
}

// The engine: nRecords recent records, one a file, newest first; nothing else.
class CRecordsEngine : public ISyncActivityEngine {
public:
    explicit CRecordsEngine(int nRecords)
    {
        for (int i = 0; i < nRecords; ++i) {
            RecentSyncRecord record;
            ::lstrcpynW(record.szName, RecordName(i), kZornaTextLength);
            ::lstrcpynW(record.szPath, L"C:\\Sync\\large\\" + RecordName(i), kZornaTextLength);
            ::lstrcpyW(record.szAction, L"Upload");
            std::swprintf(record.szTime, kZornaTextLength, L"%d", 1800000000 - i);
            record.dSize = 1024.0 * (i % 4096 + 1);
            record.bUpload = TRUE;
            m_recent.push_back(record);
        }
    }
    HRESULT PrioritySync(LPCWSTR) override { return S_OK; }
    HRESULT ClearHistoryRecords() override { return S_OK; }
    HRESULT GetIgnoreFileCount(int* pnCount) override
    {
        *pnCount = 0;
        return S_OK;
    }
    HRESULT GetIgnoreFiles(IgnoreFileList*) override { return S_OK; }
    CString GetCachePath() override { return CString(); }
    CString GetSyncRoot() override { return L"C:\\Sync"; }
    HRESULT ReloadRecords(RecentSyncRecordList* pHistory, RecentSyncRecordList* pRecent, int* pn1, int* pn2) override
    {
        pHistory->clear();
        *pRecent = m_recent;
        *pn1 = *pn2 = 0;
        return 1;  // the engine's history (the files under way) is empty
    }
    HRESULT GetHistoryChanges(RecentSyncRecordList*, RecentSyncRecordList*, int*, int*) override { return 1; }
    HRESULT GetRecentRecords(RecentSyncRecordList*) override { return S_OK; }
    void InvalidateRecords() override {}
    HRESULT OpenFolder(LPCWSTR) override { return S_OK; }
    BOOL Confirm(HWND, LPCWSTR, LPCWSTR) override { return FALSE; }

private:
    RecentSyncRecordList m_recent;
};

void BM_SyncActivityCompletedFirstFill(benchmark::State& state)
{
    const int nRecords = static_cast<int>(state.range(0));
    CGdiPlusStartup gdiplus;
    CThreadManage threads;
    threads.Init(1);
    CRecordsEngine engine(nRecords);
    const HWND hOwner = ::CreateWindowExW(WS_EX_TOOLWINDOW, L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                          nullptr, nullptr);
    // A window of the list's thread that the stall meter pings.
    const HWND hProbe = ::CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    double dStall = 0;
    for (auto _ : state) {
        CSyncListDlg dlg(engine, threads);
        dlg.Create(hOwner);
        dlg.SelectPage(CSyncListDlg::kSyncedTab);
        dlg.ShowWindow(SW_SHOWNOACTIVATE);
        dlg.UpdateWindow();
        CStallMeter stall(hProbe);
        LARGE_INTEGER start;
        ::QueryPerformanceCounter(&start);
        dlg.RefreshLists();
        const bool bFilled = PumpUntil([&] { return dlg.GetSuccessPage().GetRecordCount() == nRecords; });
        dlg.GetSuccessPage().UpdateWindow();
        dlg.GetSuccessPage().GetList().UpdateWindow();
        state.SetIterationTime(MillisecondsSince(start) / 1000.0);
        dStall = std::max(dStall, stall.Stop());
        dlg.DestroyWindow();
        if (!bFilled) {
            state.SkipWithError("the list does not hold every record");
            break;
        }
    }
    ::DestroyWindow(hProbe);
    ::DestroyWindow(hOwner);
    threads.TerminateAll();
    state.counters["stall_ms"] = dStall;
    state.SetItemsProcessed(state.iterations() * nRecords);
}
BENCHMARK(BM_SyncActivityCompletedFirstFill)->Arg(100)->Arg(1000)->Arg(10000)->UseManualTime()->Unit(benchmark::kMillisecond);

CString CompletedText(int nRow, int nColumn)
{
    switch (nColumn) {
    case 1: return RecordName(nRow);
    case 2: return L"4.0KB";
    case 3: return L"5分前";
    default: return CString();
    }
}

void BM_StockListViewCompletedRows(benchmark::State& state)
{
    for (auto _ : state)
        FillStockListView(static_cast<int>(state.range(0)), {40, 225, 70, 70, 70}, &CompletedText);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_StockListViewCompletedRows)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// ---- The previous versions of one file ----

std::string VersionRecord(int nVersion)
{
    char szRecord[64];
    std::snprintf(szRecord, sizeof(szRecord), "report.docx|2026-01-%02d %02d:%02d:00|%d", nVersion % 28 + 1,
                  nVersion / 60 % 24, nVersion % 60, nVersion);
    return szRecord;
}

class CNoPrompts : public IHistoryVersPrompts {
public:
    BOOL ChooseSavePath(HWND, LPCWSTR, CString&) override { return FALSE; }
    BOOL ConfirmRestore(HWND, LPCWSTR) override { return FALSE; }
    void ShowMessage(HWND, LPCWSTR) override {}
};

// From the dialog's opening to its list holding the local file and every version, painted.
void BM_HistoryVersionsFirstFill(benchmark::State& state)
{
    const int nVersions = static_cast<int>(state.range(0));
    Json::Value scenario;
    for (int i = nVersions; i >= 1; --i)
        scenario["replies"]["GetHistoryVersions"]["list"].append(VersionRecord(i));
    EngineSession session(Json::FastWriter().write(scenario));
    if (FAILED(session.Bind())) {
        state.SkipWithError("the engine stand-in did not start");
        return;
    }
    CNoPrompts prompts;
    const HWND hOwner = ::CreateWindowExW(WS_EX_TOOLWINDOW, L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                          nullptr, nullptr);
    for (auto _ : state) {
        CHistoryVersDlg dlg(session.Gateway(), &prompts);
        dlg.Create(hOwner, L"fid-7*C:\\windows\\win.ini");
        while (dlg.m_list.GetItemCount() != nVersions + 1) {
            MSG msg;
            if (::GetMessageW(&msg, nullptr, 0, 0) <= 0)
                break;
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
        dlg.m_list.UpdateWindow();
        state.PauseTiming();
        dlg.DestroyWindow();
        state.ResumeTiming();
    }
    ::DestroyWindow(hOwner);
    state.SetItemsProcessed(state.iterations() * nVersions);
}
BENCHMARK(BM_HistoryVersionsFirstFill)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

CString VersionText(int nRow, int nColumn)
{
    CString str;
    switch (nColumn) {
    case 0: return L"report.docx";
    case 1: return L"2026-01-01 00:00:00";
    default: str.Format(L"%d", nRow); return str;
    }
}

void BM_StockListViewVersionRows(benchmark::State& state)
{
    for (auto _ : state)
        FillStockListView(static_cast<int>(state.range(0)) + 1, {130, 150, 100}, &VersionText);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_StockListViewVersionRows)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
