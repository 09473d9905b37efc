// The photo backup's album list filled by a search that finds N albums (the tool stand-in's
// generated albums, each with one 640 x 480 JPEG picture made here):
//   - BM_PhotoSearchStandIn: the stand-in's search alone, to a handler that only counts (the
//     library's share of the time);
//   - BM_PhotoAlbumsFound: the program's search handler and the new-albums tab as the task page
//     has them, from the search's start to the list painted with all N albums and the pictures of
//     the albums in view; stall_ms is the longest time the page's thread left a message
//     unanswered, bytes_per_album the growth of the process's committed memory per album while
//     the page holds them; scan_ms when the search's end reached the page, listed_ms when the
//     list held every album;
//   - BM_PhotoThumbnail: one album's picture (six cells of its pictures) as the tab draws it;
//   - BM_StockListViewAlbums: the system's list view in icon view receiving the same N albums with
//     its redraw off, then painted once (the baseline; with its redraw on it takes 24 s for 1,000
//     albums under Wine).
// Manual time: one search per iteration.
#include "dlg/mainwndmsg.h"
#include "dlg/photobackup/photobackuphandlers.h"
#include "dlg/photobackup/phototabpages.h"

#include "outside/velta/veltastandin.h"
#include "skingui/gdiplusstartup.h"
#include "support/testsupport.h"
#include "support/uitest.h"
#include "uistall.h"

#include <benchmark/benchmark.h>

#include <commctrl.h>
#include <psapi.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr DWORD kLimitMs = 300000;
constexpr int kAlbumsInView = 8;  // two rows of four on the 654 x 384 tab

// A 640 x 480 JPEG (a gradient) at the path; false when GDI+ has no JPEG encoder.
bool WriteJpeg(const std::wstring& strPath)
{
    UINT nCount = 0, nBytes = 0;
    if (Gdiplus::GetImageEncodersSize(&nCount, &nBytes) != Gdiplus::Ok || nBytes == 0)
        return false;
    std::vector<BYTE> buffer(nBytes);
    auto* pCodecs = reinterpret_cast<Gdiplus::ImageCodecInfo*>(buffer.data());
    Gdiplus::GetImageEncoders(nCount, nBytes, pCodecs);
    for (UINT i = 0; i < nCount; ++i) {
        if (lstrcmpiW(pCodecs[i].MimeType, L"image/jpeg") != 0)
            continue;
        Gdiplus::Bitmap picture(640, 480, PixelFormat24bppRGB);
        {
            Gdiplus::Graphics graphics(&picture);
            Gdiplus::LinearGradientBrush brush(Gdiplus::Point(0, 0), Gdiplus::Point(640, 480),
                                               Gdiplus::Color(255, 30, 90, 200), Gdiplus::Color(255, 240, 200, 40));
            graphics.FillRectangle(&brush, 0, 0, 640, 480);
        }
        return picture.Save(strPath.c_str(), &pCodecs[i].Clsid, nullptr) == Gdiplus::Ok;
    }
    return false;
}

std::string JsonPath(const std::wstring& str)
{
    std::string out;
    for (wchar_t ch : str)
        out += ch == L'\\' ? std::string("\\\\") : std::string(1, static_cast<char>(ch));
    return out;
}

// The stand-in's scenario of nAlbums generated albums with the picture; the picture lives in
// the fixture's temp folder (ASCII path).
struct AlbumScenario {
    CGdiPlusStartup gdiplus;
    testsupport::TempFolder temp;
    veltatest::CStandInFiles files;
    std::wstring strPicture = temp / L"p.jpg";
    bool bReady = false;

    explicit AlbumScenario(int nAlbums)
    {
        bReady = WriteJpeg(strPicture);
        files.SetScenario(R"({"tool": {"generatedAlbums": {"root": ")" + JsonPath(temp / L"Pictures") +
                          R"(", "count": )" + std::to_string(nAlbums) + R"(, "pictures": [")" + JsonPath(strPicture) +
                          "\"]}}}");
    }
};

// The process's committed memory (Wine leaves the private-bytes figure at 0).
SIZE_T PrivateBytes()
{
    PROCESS_MEMORY_COUNTERS counters = {};
    counters.cb = sizeof(counters);
    ::GetProcessMemoryInfo(::GetCurrentProcess(), &counters, sizeof(counters));
    return counters.PagefileUsage;
}

void BM_PhotoSearchStandIn(benchmark::State& state)
{
    const int nAlbums = static_cast<int>(state.range(0));
    AlbumScenario scenario(nAlbums);
    class Count : public ISearchHandler {
    public:
        void OnBegin(int) override {}
        void OnFolderFound(CFolder*, bool) override { ++nFound; }
        void OnProgress(int, int) override {}
        void OnEnd(int) override { bEnded = true; }
        std::atomic<int> nFound{0};
        std::atomic<bool> bEnded{false};
    };
    for (auto _ : state) {
        Count handler;
        IFolderSearcher* pSearcher = IFolderSearcher::Create();
        pSearcher->SetHandler(&handler);
        pSearcher->AppendFolders(1);
        LARGE_INTEGER start;
        ::QueryPerformanceCounter(&start);
        pSearcher->Start(1);
        pSearcher->Wait(kLimitMs);
        state.SetIterationTime(MillisecondsSince(start) / 1000.0);
        pSearcher->SetHandler(nullptr);
        IFolderSearcher::Release(&pSearcher);
        if (handler.nFound != nAlbums)
            state.SkipWithError("the stand-in found another number of albums");
    }
}
BENCHMARK(BM_PhotoSearchStandIn)->Arg(100)->Arg(1000)->Arg(10000)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// The task page's side of the search messages: takes the progress, notes the end.
class ScanSink : public ATL::CWindowImpl<ScanSink, ATL::CWindow, ATL::CWinTraits<WS_POPUP>> {
public:
    BEGIN_MSG_MAP(ScanSink)
        MESSAGE_HANDLER(WM_PHOTOBACKUP_SCANPROGRESS, OnProgress)
        MESSAGE_HANDLER(WM_PHOTOBACKUP_SCANDONE, OnDone)
    END_MSG_MAP()
    bool bDone = false;
    CPhotoScanProgress progress;

private:
    LRESULT OnProgress(UINT, WPARAM, LPARAM, BOOL&)
    {
        progress.Take();
        return 0;
    }
    LRESULT OnDone(UINT, WPARAM, LPARAM, BOOL&)
    {
        bDone = true;
        return 0;
    }
};

void BM_PhotoAlbumsFound(benchmark::State& state)
{
    const int nAlbums = static_cast<int>(state.range(0));
    AlbumScenario scenario(nAlbums);
    if (!scenario.bReady) {
        state.SkipWithError("no picture");
        return;
    }
    double dStall = 0;
    double dBytesPerAlbum = 0;
    double dScanMs = 0;
    double dListedMs = 0;
    for (auto _ : state) {
        const HWND hParent = ::CreateWindowExW(WS_EX_TOOLWINDOW, L"STATIC", L"", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN,
                                               0, 0, 654, 384, nullptr, nullptr, nullptr, nullptr);
        ScanSink sink;
        sink.Create(nullptr, RECT{0, 0, 10, 10});
        CNewPhotoTabPage pageNew;
        CBackupedPhotoTabPage pageBackuped;
        RECT rc = {0, 0, 654, 384};
        pageNew.Create(hParent, rc);
        pageBackuped.Create(hParent, rc);
        pageBackuped.ShowWindow(SW_HIDE);
        uitest::PumpMessages();
        CStallMeter stall(sink);
        const SIZE_T nBefore = PrivateBytes();
        LARGE_INTEGER start;
        ::QueryPerformanceCounter(&start);
        IFolderSearcher* pSearcher = IFolderSearcher::Create();
        pSearcher->SetHandler(new CPhotoSearchHandler(&sink.m_hWnd, &pageNew, &pageBackuped, &sink.progress));
        pSearcher->AppendFolders(1);
        pSearcher->Start(1);
        const bool bShown = PumpUntil([&] {
            if (sink.bDone && dScanMs == 0)
                dScanMs = MillisecondsSince(start);
            if (pageNew.List().GetItemCount(0) == nAlbums && dListedMs == 0)
                dListedMs = MillisecondsSince(start);
            if (!sink.bDone || pageNew.List().GetItemCount(0) != nAlbums)
                return false;
            for (int i = 0; i < std::min(nAlbums, kAlbumsInView); ++i) {
                if (pageNew.GetThumbnail(pageNew.List().GetItem(0, i)->GetPath()) == nullptr)
                    return false;
            }
            return true;
        });
        pageNew.UpdateWindow();
        const double dMs = MillisecondsSince(start);
        const SIZE_T nAfter = PrivateBytes();
        dStall = std::max(dStall, stall.Stop());
        dBytesPerAlbum = nAfter > nBefore ? static_cast<double>(nAfter - nBefore) / nAlbums : 0;
        pSearcher->Wait(kLimitMs);
        delete pSearcher->SetHandler(nullptr);
        IFolderSearcher::Release(&pSearcher);
        pageNew.DestroyWindow();
        pageBackuped.DestroyWindow();
        sink.DestroyWindow();
        ::DestroyWindow(hParent);
        uitest::PumpMessages();
        if (!bShown) {
            state.SkipWithError("the albums were not all shown in time");
            break;
        }
        state.SetIterationTime(dMs / 1000.0);
    }
    state.counters["stall_ms"] = dStall;
    state.counters["bytes_per_album"] = dBytesPerAlbum;
    state.counters["scan_ms"] = dScanMs;
    state.counters["listed_ms"] = dListedMs;
}
BENCHMARK(BM_PhotoAlbumsFound)->Arg(100)->Arg(1000)->Arg(10000)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_PhotoThumbnail(benchmark::State& state)
{
    AlbumScenario scenario(1);
    class Keep : public ISearchHandler {
    public:
        void OnBegin(int) override {}
        void OnFolderFound(CFolder* pFolder, bool) override { album = *pFolder; }
        void OnProgress(int, int) override {}
        void OnEnd(int) override {}
        CFolder album;
    } handler;
    IFolderSearcher* pSearcher = IFolderSearcher::Create();
    pSearcher->SetHandler(&handler);
    pSearcher->AppendFolders(1);
    pSearcher->Start(1);
    pSearcher->Wait(kLimitMs);
    pSearcher->SetHandler(nullptr);
    IFolderSearcher::Release(&pSearcher);
    for (auto _ : state)
        benchmark::DoNotOptimize(MakeAlbumThumbnail(handler.album));
}
BENCHMARK(BM_PhotoThumbnail)->Unit(benchmark::kMillisecond);

void BM_StockListViewAlbums(benchmark::State& state)
{
    const int nAlbums = static_cast<int>(state.range(0));
    INITCOMMONCONTROLSEX icc = {sizeof(icc), ICC_LISTVIEW_CLASSES};
    ::InitCommonControlsEx(&icc);
    CGdiPlusStartup gdiplus;
    const HWND hParent = ::CreateWindowExW(WS_EX_TOOLWINDOW, L"STATIC", L"", WS_POPUP | WS_VISIBLE, 0, 0, 654, 384,
                                           nullptr, nullptr, nullptr, nullptr);
    for (auto _ : state) {
        LARGE_INTEGER start;
        ::QueryPerformanceCounter(&start);
        const HWND hList = ::CreateWindowExW(0, WC_LISTVIEWW, L"", WS_CHILD | WS_VISIBLE | LVS_ICON, 0, 0, 654, 384,
                                             hParent, nullptr, nullptr, nullptr);
        HIMAGELIST hImages = ImageList_Create(144, 102, ILC_COLOR32, 1, 1);
        HDC hScreen = ::GetDC(nullptr);
        HBITMAP hPicture = ::CreateCompatibleBitmap(hScreen, 144, 102);
        ::ReleaseDC(nullptr, hScreen);
        ImageList_Add(hImages, hPicture, nullptr);
        ::DeleteObject(hPicture);
        ::SendMessageW(hList, LVM_SETIMAGELIST, LVSIL_NORMAL, reinterpret_cast<LPARAM>(hImages));
        ::SendMessageW(hList, WM_SETREDRAW, FALSE, 0);
        for (int i = 0; i < nAlbums; ++i) {
            wchar_t szName[32];
            swprintf(szName, 32, L"album%05d", i + 1);
            LVITEMW item = {};
            item.mask = LVIF_TEXT | LVIF_IMAGE;
            item.iItem = i;
            item.pszText = szName;
            ::SendMessageW(hList, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
        }
        ::SendMessageW(hList, WM_SETREDRAW, TRUE, 0);
        ::UpdateWindow(hList);
        state.SetIterationTime(MillisecondsSince(start) / 1000.0);
        ::DestroyWindow(hList);
        ImageList_Destroy(hImages);
    }
    ::DestroyWindow(hParent);
}
BENCHMARK(BM_StockListViewAlbums)->Arg(100)->Arg(1000)->Arg(10000)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
